// The loopback mode: the same Shell served over HTTP on 127.0.0.1 until SIGINT or SIGTERM.
#pragma once

#include <cstdint>

#include "lib/result.hh"
#include "shell/app/app_context.hh"
#include "shell/shell.hh"

namespace zelvora::shell {

// Blocks SIGINT and SIGTERM in the calling thread, so that every thread started afterwards
// leaves them to serve_until_signal(). Called before the Shell starts its workers.
void block_stop_signals();

// Listens, prints "ZELVORA POS serving on http://127.0.0.1:PORT/?token=TOKEN" and serves until a
// stop signal; fails when the port cannot be bound.
Result<Unit> serve_until_signal(Shell& shell, const AppContext& context, std::uint16_t port);

}  // namespace zelvora::shell
