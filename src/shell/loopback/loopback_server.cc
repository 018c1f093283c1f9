#include "shell/loopback/loopback_server.hh"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/loopback/unique_fd.hh"

namespace zelvora::shell::loopback {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSweepEvery = std::chrono::milliseconds(100);
constexpr auto kListenPause = std::chrono::milliseconds(100);
// After a refusal the rest of the request is read and dropped for a moment before the close, so
// the peer sees the answer rather than a reset.
constexpr auto kLinger = std::chrono::milliseconds(1000);
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr std::size_t kReadRound = 1 << 20;  // bytes read from one connection before the next
constexpr int kAcceptRound = 64;
// Descriptors kept free for the rest of the program (database files, HTTP transfers, pipes).
constexpr rlim_t kReservedDescriptors = 256;
// What the reactor watches on a connection: everything while it reads a request; while the
// request is answered only the peer leaving, reported once (the worker then writes the answer).
constexpr std::uint32_t kReading = EPOLLIN | EPOLLRDHUP;
constexpr std::uint32_t kAnswering = EPOLLRDHUP | EPOLLONESHOT;
// How long a worker that answered a kept connection waits for its next request, to answer that
// too without the reactor's turn and the hand-over to a worker (a page's calls follow each other
// closely). It waits only while no request waits for a worker.
constexpr int kNextInPlaceMs = 2;
// Of that wait, how long the worker looks for the request without sleeping: a client's next call
// often comes within some tens of microseconds, and a thread woken from sleep takes several
// microseconds to run again (more on a virtual machine), as long as the call itself.
constexpr auto kNextLookWithoutSleep = std::chrono::microseconds(50);

std::string system_error_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Raises the soft descriptor limit as far as the hard one allows and answers how many
// connections fit under it.
std::size_t connection_room(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::min<std::size_t>(wanted, 512);
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const rlim_t soft = limit.rlim_cur;
  const rlim_t room = soft > 2 * kReservedDescriptors ? soft - kReservedDescriptors : soft / 2;
  return std::max<std::size_t>(8, std::min<std::size_t>(wanted, room));
}

struct Conn {
  enum class Phase { waiting, head, body, active, closing };

  UniqueFd fd;
  RequestReader reader;
  HttpRequest request;
  Phase phase = Phase::waiting;
  bool fresh = true;      // no request answered yet
  bool peer_done = false;  // the peer sent its end of file
  bool keep = false;       // set by the worker: serve the next request
  // Set by the worker, which read the next request itself: its refusal, or the whole request
  // for the reactor to give its turn (another kind, or others of its kind waiting).
  std::optional<HttpResponse> refusal;
  bool whole = false;
  std::size_t dropped = 0;  // bytes thrown away while closing
  std::size_t kind = 0;     // of the request being answered
  std::stop_source gone;    // of the request being answered: its peer left, or the server stops
  Clock::time_point since;  // when the current phase's clock started
  std::list<Conn*>::iterator place;  // in `resting` unless active
};

}  // namespace

bool Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd item{fd_, POLLOUT, 0};
    int ready = ::poll(&item, 1, static_cast<int>(send_timeout_.count()));
    if (ready == 0) return false;  // the peer takes nothing: give up on it
    if (ready < 0 && errno != EINTR) return false;
  }
  return true;
}

bool Connection::send(const HttpResponse& response, bool keep_alive) {
  const std::string head = response_head(response, keep_alive);
  return send_parts(head, response.head_only ? std::string_view{} : std::string_view(response.body));
}

// One write for both parts: two would go out as two packets, each waking the peer.
bool Connection::send_parts(std::string_view head, std::string_view body) {
  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(body.data()), body.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = body.empty() ? 1 : 2;
  ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR) n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    n = 0;
  }
  // What did not fit now is written as the peer takes it.
  const auto sent = static_cast<std::size_t>(n);
  if (sent < head.size()) return send(head.substr(sent)) && send(body);
  return send(body.substr(sent - head.size()));
}

bool Connection::peer_closed(int ms) {
  pollfd item{fd_, POLLIN | POLLRDHUP, 0};
  int n = ::poll(&item, 1, ms);
  if (n < 0) return errno != EINTR;
  if (n == 0) return false;
  if (item.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
  // Readable: a stream's peer sends nothing, so this is its end of file (or bytes we ignore).
  char byte;
  ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
}

struct LoopbackServer::State {
  UniqueFd listener;
  UniqueFd epoll;
  UniqueFd wake;  // an eventfd: workers hand connections back, the destructor stops the reactor
  std::uint16_t port = 0;
  Limits limits;
  std::size_t cap = 0;
  RequestHandler handler;
  RequestScreen screen;
  RequestKind kind_of;

  // Owned by the reactor thread (and by the destructor once the reactor has ended).
  std::unordered_map<int, std::unique_ptr<Conn>> conns;
  std::list<Conn*> resting;  // every connection not being answered, oldest first
  bool listening = true;
  Clock::time_point listen_again;
  std::atomic<bool> stopping{false};

  // Shared with the workers.
  std::mutex mutex;
  std::condition_variable_any ready_cv;
  std::deque<Conn*> ready;
  std::deque<Conn*> returned;
  struct Kind {
    std::size_t busy = 0;        // its requests in `ready` or being answered
    std::deque<Conn*> waiting;  // its requests beyond workers_per_kind, in order
  };
  std::unordered_map<std::size_t, Kind> kinds;
  std::vector<std::jthread> workers;
  std::size_t idle_workers = 0;

  std::jthread reactor;

  void run_reactor();
  void accept_ready();
  bool make_room();
  void pause_listening();
  void on_readable(Conn& conn);
  void progress(Conn& conn);
  void dispatch(Conn& conn);
  void refuse(Conn& conn, const HttpResponse& answer);
  static void send_now(Conn& conn, const HttpResponse& answer);
  void close(Conn& conn);
  void take_returned();
  void sweep();
  void watch(Conn& conn, std::uint32_t events, int op = EPOLL_CTL_MOD);
  void run_worker(std::stop_token stop);
  bool answer(Conn& conn, std::stop_token stop);
  bool next_in_place(Conn& conn);
  bool read_available(Conn& conn);
  void give_back(Conn& conn, bool keep);
  void signal_wake();
};

void LoopbackServer::State::signal_wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake.get(), &one, sizeof one);
}

// A connection stays in the epoll set from its accept to its close; only what is watched changes.
void LoopbackServer::State::watch(Conn& conn, std::uint32_t events, int op) {
  epoll_event event{};
  event.events = events;
  event.data.fd = conn.fd.get();
  ::epoll_ctl(epoll.get(), op, conn.fd.get(), &event);
}

void LoopbackServer::State::run_reactor() {
  std::vector<epoll_event> events(128);
  auto next_sweep = Clock::now() + kSweepEvery;
  while (!stopping) {
    // Rounded up: a wait rounded down to 0 ms would spin until the sweep is due.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_sweep - Clock::now());
    int n = ::epoll_wait(epoll.get(), events.data(), static_cast<int>(events.size()),
                         static_cast<int>(std::max<long long>(0, wait.count())));
    if (n < 0 && errno != EINTR) break;
    // Kept connections come back without a wake-up (their worker watches them again for the
    // next request): take them before reading what their events say.
    take_returned();
    for (int i = 0; i < n && !stopping; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      if (fd == listener.get()) {
        accept_ready();
      } else if (fd == wake.get()) {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t got = ::read(wake.get(), &count, sizeof count);
      } else if (auto it = conns.find(fd); it != conns.end()) {
        Conn& conn = *it->second;
        const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
        if (conn.phase != Conn::Phase::active) {
          on_readable(conn);
        } else if (what & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
          // The peer left while its request is answered: the answer's caller is gone.
          conn.peer_done = true;
          conn.gone.request_stop();
        }
        // Else bytes of a pipelined request, reported before take_returned() above made the
        // connection active again: they stay in the socket for its worker.
      }
    }
    if (Clock::now() >= next_sweep) {
      sweep();
      next_sweep = Clock::now() + kSweepEvery;
    }
  }
}

void LoopbackServer::State::pause_listening() {
  if (!listening) return;
  ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listener.get(), nullptr);
  listening = false;
  listen_again = Clock::now() + kListenPause;
}

// Closes the oldest connection that is not being answered, one whose body is being read last.
bool LoopbackServer::State::make_room() {
  for (Conn* conn : resting) {
    if (conn->phase != Conn::Phase::body) {
      close(*conn);
      return true;
    }
  }
  if (resting.empty()) return false;
  close(*resting.front());
  return true;
}

void LoopbackServer::State::accept_ready() {
  for (int round = 0; round < kAcceptRound; ++round) {
    if (conns.size() >= cap && !make_room()) {
      pause_listening();
      return;
    }
    int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: an idle connection gives its place, else wait a moment.
      if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && make_room()) {
        continue;
      }
      pause_listening();
      return;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto conn = std::make_unique<Conn>();
    conn->fd.reset(fd);
    conn->since = Clock::now();
    Conn& ref = *conn;
    conns.emplace(fd, std::move(conn));
    ref.place = resting.insert(resting.end(), &ref);
    watch(ref, kReading, EPOLL_CTL_ADD);
  }
}

void LoopbackServer::State::on_readable(Conn& conn) {
  char buffer[16 * 1024];
  std::size_t taken = 0;
  while (taken < kReadRound) {
    ssize_t n = ::recv(conn.fd.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      if (conn.phase == Conn::Phase::closing) {
        conn.dropped += static_cast<std::size_t>(n);
        if (conn.dropped > kLingerBytes) return close(conn);
        continue;
      }
      if (conn.phase == Conn::Phase::waiting) {
        conn.phase = Conn::Phase::head;
        conn.since = Clock::now();
      } else if (conn.phase == Conn::Phase::body) {
        conn.since = Clock::now();
      }
      conn.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) {
      conn.peer_done = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return close(conn);
  }
  if (conn.phase != Conn::Phase::closing) progress(conn);
  // Nothing more can come: a request already in is answered first.
  if (conn.peer_done && conn.phase != Conn::Phase::active) close(conn);
}

void LoopbackServer::State::progress(Conn& conn) {
  for (;;) {
    switch (conn.reader.next(conn.request)) {
      case RequestReader::State::incomplete:
        if (conn.phase == Conn::Phase::waiting && conn.reader.holds_bytes()) {
          conn.phase = Conn::Phase::head;
          conn.since = Clock::now();
        }
        return;
      case RequestReader::State::bad:
        return refuse(conn, text_response(400, "bad request"));
      case RequestReader::State::head:
        if (screen) {
          if (std::optional<HttpResponse> refusal = screen(conn.request)) return refuse(conn, *refusal);
        }
        conn.phase = Conn::Phase::body;
        conn.since = Clock::now();
        continue;
      case RequestReader::State::complete:
        return dispatch(conn);
    }
  }
}

void LoopbackServer::State::dispatch(Conn& conn) {
  watch(conn, kAnswering);
  resting.erase(conn.place);
  conn.phase = Conn::Phase::active;
  conn.gone = std::stop_source();
  if (conn.peer_done) conn.gone.request_stop();  // its end came with it: nobody waits for it
  conn.kind = kind_of ? kind_of(conn.request) : 0;
  bool queued = false;
  {
    std::lock_guard lock(mutex);
    Kind& kind = kinds[conn.kind];
    if (kind.busy >= limits.workers_per_kind) {
      kind.waiting.push_back(&conn);  // its turn comes when one of its kind is answered
      return;
    }
    if (idle_workers <= ready.size() && workers.size() < limits.max_workers) {
      try {
        workers.emplace_back([this](std::stop_token stop) { run_worker(stop); });
      } catch (const std::system_error&) {
        // No thread to be had now: a worker that exists takes the request when it is free.
      }
    }
    if (!workers.empty()) {
      ready.push_back(&conn);
      ++kind.busy;
      queued = true;
    }
  }
  if (queued) {
    ready_cv.notify_one();
    return;
  }
  refuse(conn, text_response(503, "the server cannot take a request now"));
}

// A short answer written without waiting (what does not fit now is dropped), then our end of
// the connection.
void LoopbackServer::State::send_now(Conn& conn, const HttpResponse& answer) {
  std::string bytes = serialize_response(answer, false);
  [[maybe_unused]] ssize_t n =
      ::send(conn.fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(conn.fd.get(), SHUT_WR);
}

// Answers and then reads what is left of the request for a moment (closing), never closing the
// connection itself.
void LoopbackServer::State::refuse(Conn& conn, const HttpResponse& answer) {
  send_now(conn, answer);
  if (conn.phase == Conn::Phase::active) {
    // Taken from a worker's queue: back into the reactor's lists.
    conn.place = resting.insert(resting.end(), &conn);
    watch(conn, kReading);
  }
  conn.phase = Conn::Phase::closing;
  conn.since = Clock::now();
}

void LoopbackServer::State::close(Conn& conn) {
  const int fd = conn.fd.get();
  ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
  if (conn.phase != Conn::Phase::active) resting.erase(conn.place);
  conns.erase(fd);  // closes the descriptor
}

void LoopbackServer::State::take_returned() {
  std::deque<Conn*> back;
  {
    std::lock_guard lock(mutex);
    back.swap(returned);
  }
  for (Conn* conn : back) {
    if (!conn->keep || conn->peer_done || stopping) {
      close(*conn);
      continue;
    }
    // What its worker read of the next request is taken on from where the worker left it.
    conn->phase = conn->reader.reading_body() ? Conn::Phase::body : Conn::Phase::waiting;
    conn->fresh = false;
    conn->since = Clock::now();
    conn->place = resting.insert(resting.end(), conn);
    if (conn->refusal) {
      HttpResponse refusal = std::move(*conn->refusal);
      conn->refusal.reset();
      refuse(*conn, refusal);
    } else if (conn->whole) {
      conn->whole = false;
      dispatch(*conn);
    } else {
      progress(*conn);  // a pipelined request may already be in
    }
  }
}

void LoopbackServer::State::sweep() {
  take_returned();
  const auto now = Clock::now();
  if (!listening && now >= listen_again) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener.get();
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, listener.get(), &event) == 0) listening = true;
  }
  std::vector<Conn*> expired;
  for (Conn* conn : resting) {
    std::chrono::milliseconds allowed{};
    switch (conn->phase) {
      case Conn::Phase::waiting:
        allowed = conn->fresh ? limits.head_timeout : limits.idle_timeout;
        break;
      case Conn::Phase::head: allowed = limits.head_timeout; break;
      case Conn::Phase::body: allowed = limits.body_gap; break;
      case Conn::Phase::closing: allowed = std::chrono::duration_cast<std::chrono::milliseconds>(kLinger); break;
      case Conn::Phase::active: continue;
    }
    if (now - conn->since >= allowed) expired.push_back(conn);
  }
  for (Conn* conn : expired) {
    if (conn->phase == Conn::Phase::head || conn->phase == Conn::Phase::body) {
      send_now(*conn, text_response(408, "the request did not arrive in time"));
    }
    close(*conn);
  }
}

void LoopbackServer::State::run_worker(std::stop_token stop) {
  for (;;) {
    Conn* conn = nullptr;
    {
      std::unique_lock lock(mutex);
      ++idle_workers;
      ready_cv.wait(lock, stop, [this] { return !ready.empty(); });
      --idle_workers;
      if (stop.stop_requested()) return;
      conn = ready.front();
      ready.pop_front();
    }
    bool keep = answer(*conn, stop);
    while (keep && next_in_place(*conn)) keep = answer(*conn, stop);
    give_back(*conn, keep);
  }
}

// Runs the handler on the connection's request; true to serve its next one.
bool LoopbackServer::State::answer(Conn& conn, std::stop_token stop) {
  Connection connection(conn.fd.get(), limits.send_timeout, conn.gone.get_token());
  bool keep = false;
  try {
    keep = handler(conn.request, connection, stop) && conn.request.keep_alive;
  } catch (...) {
    keep = false;
  }
  conn.request = HttpRequest{};  // the body's memory goes now, not at the next request
  return keep;
}

// Waits a moment for the next request of a kept connection and reads it as the reactor would
// (its head screened first); true when it is whole, of the same kind, and none of its kind waits
// for a turn: this worker answers it in the turn it holds. Anything else (silence, an end, a
// refusal, a request that must take its turn) goes back to the reactor as far as it was read.
bool LoopbackServer::State::next_in_place(Conn& conn) {
  const auto queue_empty = [this, &conn] {
    std::lock_guard lock(mutex);
    return !stopping && ready.empty() && kinds[conn.kind].waiting.empty();
  };
  if (!queue_empty()) return false;
  const auto until = Clock::now() + std::chrono::milliseconds(kNextInPlaceMs);
  for (;;) {
    switch (conn.reader.next(conn.request)) {
      case RequestReader::State::incomplete: break;
      case RequestReader::State::bad:
        conn.refusal = text_response(400, "bad request");
        return false;
      case RequestReader::State::head:
        if (screen) {
          if (std::optional<HttpResponse> refusal = screen(conn.request)) {
            conn.refusal = std::move(refusal);
            return false;
          }
        }
        continue;
      case RequestReader::State::complete:
        if ((kind_of ? kind_of(conn.request) : 0) == conn.kind && queue_empty()) return true;
        conn.whole = true;
        return false;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd item{conn.fd.get(), POLLIN | POLLRDHUP, 0};
    int ready = 0;
    for (const auto look_until = Clock::now() + kNextLookWithoutSleep;
         ready == 0 && Clock::now() < look_until;) {
      ready = ::poll(&item, 1, 0);
    }
    if (ready == 0) ready = ::poll(&item, 1, static_cast<int>(left.count()));
    if (ready <= 0) return false;
    // An end (the reactor reads it and closes), or bytes to read.
    if ((item.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) || !read_available(conn)) return false;
  }
}

// Reads what has come on the connection into its reader; false at its end or a failure.
bool LoopbackServer::State::read_available(Conn& conn) {
  char buffer[16 * 1024];
  for (std::size_t taken = 0; taken < kReadRound;) {
    ssize_t n = ::recv(conn.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      conn.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

void LoopbackServer::State::give_back(Conn& conn, bool keep) {
  conn.keep = keep;
  // A kept connection is watched for its next request from here, so the reactor wakes only
  // when that comes; it takes the connection back first (under this lock, so it cannot see the
  // request before it sees the connection returned). An end, or a request already read in part
  // or whole, needs the reactor now.
  const bool wake_reactor = !keep || conn.refusal || conn.whole || conn.reader.holds_bytes();
  {
    std::lock_guard lock(mutex);
    if (keep) watch(conn, kReading);
    returned.push_back(&conn);
    // The next waiting request of the same kind takes the place this one leaves.
    Kind& kind = kinds[conn.kind];
    if (kind.waiting.empty()) {
      --kind.busy;
    } else {
      ready.push_back(kind.waiting.front());
      kind.waiting.pop_front();
    }
  }
  if (wake_reactor) signal_wake();
}

LoopbackServer::LoopbackServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::listen(std::uint16_t port, Limits limits) {
  auto state = std::make_unique<State>();
  state->limits = limits;
  state->cap = connection_room(limits.max_connections);
  state->listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!state->listener) return fail(system_error_text("socket"));
  int fd = state->listener.get();
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return fail(system_error_text(("bind 127.0.0.1:" + std::to_string(port)).c_str()));
  }
  if (::listen(fd, SOMAXCONN) != 0) return fail(system_error_text("listen"));
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(system_error_text("getsockname"));
  }
  state->port = ntohs(address.sin_port);
  state->epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!state->epoll) return fail(system_error_text("epoll_create1"));
  state->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake) return fail(system_error_text("eventfd"));
  for (int watched : {fd, state->wake.get()}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watched;
    if (::epoll_ctl(state->epoll.get(), EPOLL_CTL_ADD, watched, &event) != 0) {
      return fail(system_error_text("epoll_ctl"));
    }
  }
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(std::move(state)));
}

LoopbackServer::~LoopbackServer() {
  State& s = *state_;
  s.stopping = true;
  s.signal_wake();
  if (s.reactor.joinable()) s.reactor.join();
  std::vector<std::jthread> workers;
  {
    std::lock_guard lock(s.mutex);
    workers.swap(s.workers);
    for (auto& [fd, conn] : s.conns) {
      if (conn->phase != Conn::Phase::active) continue;
      ::shutdown(fd, SHUT_RDWR);  // wakes a handler's wait
      conn->gone.request_stop();
    }
  }
  for (auto& worker : workers) worker.request_stop();
  s.ready_cv.notify_all();
  workers.clear();  // joins
  s.conns.clear();
}

std::uint16_t LoopbackServer::port() const { return state_->port; }

std::size_t LoopbackServer::connection_cap() const { return state_->cap; }

void LoopbackServer::serve(RequestHandler handler, RequestScreen screen, RequestKind kind) {
  state_->handler = std::move(handler);
  state_->screen = std::move(screen);
  state_->kind_of = std::move(kind);
  state_->reactor = std::jthread([state = state_.get()] { state->run_reactor(); });
}

}  // namespace zelvora::shell::loopback
