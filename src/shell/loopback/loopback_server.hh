// A small HTTP/1.1 server on 127.0.0.1 only. One thread (the reactor) accepts and reads every
// connection without blocking, so an idle or slow connection costs a descriptor and a small
// buffer, never a thread. A request whose head is in goes to the screen, which may refuse it
// before its body is read; a whole request goes to a worker, which runs the request handler
// (the handler writes the answer, and may keep the connection for a stream until the peer leaves
// or the server stops) and then hands the connection back to the reactor.
//
// Limits (see Limits): connections held at once (beyond it the oldest one that is not being
// answered makes room), requests answered at once, in all and of each kind (beyond it whole
// requests wait their turn, holding no thread), and time-outs for a request's head, silence inside a body, an idle kept-alive connection and a
// stalled answer. A connection that ends is closed at once.
//
// While a request is answered the reactor still watches its connection, so a peer that leaves
// mid-answer is seen at once (Connection::gone) without the worker having to look.
//
// Threads: the screen runs on the reactor and must not block; the handler runs on the workers,
// several at once. The destructor stops accepting, ends every connection (streams see their stop
// token, answers their connection gone) and joins all threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "lib/result.hh"
#include "shell/loopback/http_message.hh"

namespace zelvora::shell::loopback {

// The peer of one request, for the handler's answer.
class Connection {
 public:
  Connection(int fd, std::chrono::milliseconds send_timeout, std::stop_token gone = {})
      : fd_(fd), send_timeout_(send_timeout), gone_(std::move(gone)) {}
  // Writes all of `bytes`; false when the peer is gone or takes nothing for the send time-out.
  bool send(std::string_view bytes);
  // Writes a whole answer, its head and its body in one write when they fit (the body is not
  // copied behind the head).
  bool send(const HttpResponse& response, bool keep_alive);
  // Waits up to `ms` for the peer to close its side; true when it did (or the socket failed).
  bool peer_closed(int ms);
  // Stopped once the peer has closed its side (or the socket failed) while this request is
  // answered, or the server is stopping.
  std::stop_token gone() const { return gone_; }

 private:
  bool send_parts(std::string_view head, std::string_view body);

  int fd_;
  std::chrono::milliseconds send_timeout_;
  std::stop_token gone_;
};

// Answers one request on `connection`; returns false to end the connection afterwards.
using RequestHandler =
    std::function<bool(const HttpRequest& request, Connection& connection, std::stop_token stop)>;

// Looks at a request's head (no body yet): nullopt lets it in, an answer refuses it (the answer
// is sent and the connection ends, its body unread).
using RequestScreen = std::function<std::optional<HttpResponse>(const HttpRequest& head)>;

// Sorts a whole request by the kind of work it asks for (any small number). Requests of one kind
// are answered at most Limits::workers_per_kind at once, so a kind whose requests hang (endless
// statements, silent transfers) leaves workers to the others. Runs on the reactor: must not block.
using RequestKind = std::function<std::size_t(const HttpRequest& request)>;

struct Limits {
  std::size_t max_connections = 4096;  // lowered to what the descriptor limit leaves room for
  std::size_t max_workers = 192;       // requests being answered at once
  std::size_t workers_per_kind = 32;   // of them, requests of one kind (RequestKind)
  std::chrono::milliseconds head_timeout{10'000};  // a request's head, from its first byte
  std::chrono::milliseconds body_gap{10'000};      // the longest silence inside a body
  std::chrono::milliseconds idle_timeout{60'000};  // between requests of one connection
  std::chrono::milliseconds send_timeout{10'000};  // the longest stall of an answer being written
};

class LoopbackServer {
 public:
  // Binds 127.0.0.1:`port` (0: a free port the system picks) and listens; nothing is served yet.
  static Result<std::unique_ptr<LoopbackServer>> listen(std::uint16_t port, Limits limits = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const;
  // The connections it holds at most (Limits::max_connections, or fewer when descriptors are
  // scarce).
  std::size_t connection_cap() const;
  // Starts accepting; every request goes through `screen` (when given) to `handler`, its turn
  // taken among the requests of its `kind` (all one kind when none is given). Called once.
  void serve(RequestHandler handler, RequestScreen screen = {}, RequestKind kind = {});

  struct State;

 private:
  explicit LoopbackServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zelvora::shell::loopback
