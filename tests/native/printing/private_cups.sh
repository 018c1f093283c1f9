#!/usr/bin/env bash
# A private CUPS server for the printing tests, entirely inside one folder.
#
#   private_cups.sh start DIR QUEUE...  starts cupsd on DIR/run/cups.sock and adds one raw queue
#                                       per name whose bytes land unchanged in DIR/out/QUEUE.bin;
#                                       prints the socket path (use it as CUPS_SERVER)
#   private_cups.sh stop DIR            stops that cupsd and waits until it is gone
#
# DIR must exist; it is made traversable (755) because the filters run as the user lp.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

wait_for() {  # wait_for SECONDS COMMAND...: a hang guard, not a speed goal
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# lpstat -r exits 0 either way; only its text tells.
scheduler_up() { [[ "$(lpstat -r 2>/dev/null)" == "scheduler is running" ]]; }

start() {
  local dir="$1"
  shift
  chmod 755 "$dir"
  mkdir -p "$dir"/{etc,spool,cache,state,tmp,log,run,out}
  chmod 755 "$dir"/out
  for f in cupsd.conf cups-files.conf; do
    sed "s#@DIR@#$dir#g" "$here/cups/$f.in" >"$dir/etc/$f"
  done
  setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    </dev/null >>"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  export CUPS_SERVER="$dir/run/cups.sock"
  if ! wait_for 20 scheduler_up; then
    echo "private_cups: cupsd did not start; see $dir/log" >&2
    return 1
  fi
  for queue in "$@"; do
    lpadmin -p "$queue" -E -v "file://$dir/out/$queue.bin" -P "$here/cups/rawpass.ppd"
  done
  echo "$CUPS_SERVER"
}

stop() {
  local dir="$1" pid
  [[ -f "$dir/cupsd.pid" ]] || return 0
  pid="$(cat "$dir/cupsd.pid")"
  kill "$pid" 2>/dev/null || true
  wait_for 20 bash -c "! kill -0 $pid" || kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/cupsd.pid"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  *) echo "usage: $0 start DIR QUEUE... | stop DIR" >&2; exit 64 ;;
esac
