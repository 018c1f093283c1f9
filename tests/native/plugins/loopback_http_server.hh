// A tiny HTTP/1.1 server on 127.0.0.1 for tests: one connection at a time, "Connection: close",
// every request recorded as "METHOD TARGET" with its head and body, the answer made by `route`.
//
// Threads: one server thread accepts and answers; seen() may be called from the test's thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelvora::testing {

// Binds a listening socket to a loopback port and answers requests there from one background
// thread until the object is destroyed. For each connection it reads a single request up to its
// Content-Length, stores it under the mutex, then sends whatever the route returns and closes.
// Because the request is stored before the route runs, a client that holds its answer can already
// find its request in seen().
struct SeenRequest {
  std::string line;  // "POST /api/x?y=1"
  std::string head;
  std::string body;
};

class LoopbackHttpServer {
 public:
  // Answers the raw response text for one request.
  using Route = std::function<std::string(const SeenRequest&)>;

  explicit LoopbackHttpServer(Route route) : route_(std::move(route)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the address is zero, so bind() takes a free one and getsockname() reads back
    // which.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackHttpServer() {
    // serve() looks at the flag between polls of 50 ms, so an idle server stops soon after; the
    // socket is closed only once the thread has ended.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<SeenRequest> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  static std::string answer(int status, const std::string& reason, const std::string& body,
                            const std::string& extra_headers = "") {
    // Each line in extra_headers must end in CRLF itself, because the blank line that ends the
    // head follows directly.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra_headers + "\r\n" + body;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      answer_one(client);
      ::close(client);
    }
  }

  void answer_one(int client) {
    std::string data;
    char buffer[4096];
    std::size_t head_end = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
      // A head of 100 bytes with Content-Length 20 is complete at 100 + 4 + 20 = 124 bytes.
      if (head_end != std::string::npos && data.size() >= head_end + 4 + wanted) break;
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      // A client that closes too early is dropped: nothing is recorded and the route is not asked.
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
      if (head_end == std::string::npos &&
          (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        // Lowercased for the search, so the header matches in any letter case; 15 is the length of
        // the searched text. Without the header the body is taken as empty.
        const auto at = lowered(data.substr(0, head_end)).find("content-length:");
        if (at != std::string::npos) wanted = std::stoul(data.substr(at + 15));
      }
    }
    SeenRequest request;
    request.head = data.substr(0, head_end);
    request.body = data.substr(head_end + 4, wanted);
    const auto first_line = request.head.substr(0, request.head.find("\r\n"));
    request.line = first_line.substr(0, first_line.rfind(' '));
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(request);
    }
    // Runs on the server thread after the lock is released, so a route may itself call seen().
    const std::string reply = route_(request);
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  static std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  Route route_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::thread thread_;
};

}  // namespace zelvora::testing
