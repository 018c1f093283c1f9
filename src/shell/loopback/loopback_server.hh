// A small HTTP/1.1 server on 127.0.0.1 only: one thread accepts, one thread per connection reads
// its requests in order and hands each to the request handler, which writes the answer (and may
// keep the connection for a stream until the peer leaves or the server stops).
//
// Threads: the handler runs on the connection threads, several at once. The destructor stops
// accepting, ends every connection (streams see their stop token) and joins all threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include "lib/result.hh"
#include "shell/loopback/http_message.hh"
#include "shell/loopback/unique_fd.hh"

namespace zelvora::shell::loopback {

// The peer of one request, for the handler's answer.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  // Writes all of `bytes`; false when the peer is gone.
  bool send(std::string_view bytes);
  // Waits up to `ms` for the peer to close its side; true when it did (or the socket failed).
  bool peer_closed(int ms);

 private:
  int fd_;
};

// Answers one request on `connection`; returns false to end the connection afterwards.
using RequestHandler =
    std::function<bool(const HttpRequest& request, Connection& connection, std::stop_token stop)>;

class LoopbackServer {
 public:
  // Binds 127.0.0.1:`port` (0: a free port the system picks) and listens; nothing is served yet.
  static Result<std::unique_ptr<LoopbackServer>> listen(std::uint16_t port);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Starts accepting; every request goes to `handler`. Called once.
  void serve(RequestHandler handler);

 private:
  struct Slot {
    UniqueFd fd;
    std::atomic<bool> done{false};
    std::jthread thread;
  };

  LoopbackServer(UniqueFd listener, std::uint16_t port) : listener_(std::move(listener)), port_(port) {}
  void accept_loop();
  void run_connection(Slot& slot, std::stop_token stop);
  void reap_finished();  // with mutex_ held

  UniqueFd listener_;
  std::uint16_t port_;
  RequestHandler handler_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::list<std::unique_ptr<Slot>> slots_;
  std::jthread acceptor_;
};

}  // namespace zelvora::shell::loopback
