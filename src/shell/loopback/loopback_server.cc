#include "shell/loopback/loopback_server.hh"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace zelvora::shell::loopback {

namespace {

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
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

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::listen(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(system_error("socket"));
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return fail(system_error(("bind 127.0.0.1:" + std::to_string(port)).c_str()));
  }
  if (::listen(fd.get(), 64) != 0) return fail(system_error("listen"));
  socklen_t length = sizeof address;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(system_error("getsockname"));
  }
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(std::move(fd), ntohs(address.sin_port)));
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  ::shutdown(listener_.get(), SHUT_RDWR);  // wakes accept()
  if (acceptor_.joinable()) acceptor_.join();
  std::list<std::unique_ptr<Slot>> slots;
  {
    std::lock_guard lock(mutex_);
    slots.swap(slots_);
  }
  for (auto& slot : slots) {
    slot->thread.request_stop();
    ::shutdown(slot->fd.get(), SHUT_RDWR);  // wakes recv()
  }
  slots.clear();  // joins
}

void LoopbackServer::serve(RequestHandler handler) {
  handler_ = std::move(handler);
  acceptor_ = std::jthread([this] { accept_loop(); });
}

void LoopbackServer::reap_finished() {
  slots_.remove_if([](const std::unique_ptr<Slot>& slot) { return slot->done.load(); });
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;
    }
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard lock(mutex_);
    reap_finished();
    auto slot = std::make_unique<Slot>();
    slot->fd.reset(client);
    Slot& ref = *slot;
    slots_.push_back(std::move(slot));
    ref.thread = std::jthread([this, &ref](std::stop_token stop) { run_connection(ref, stop); });
  }
}

void LoopbackServer::run_connection(Slot& slot, std::stop_token stop) {
  Connection connection(slot.fd.get());
  RequestReader reader;
  char buffer[16 * 1024];
  bool open = true;
  while (open && !stop.stop_requested()) {
    HttpRequest request;
    auto state = reader.next(request);
    if (state == RequestReader::State::complete) {
      open = handler_(request, connection, stop) && request.keep_alive;
      continue;
    }
    if (state == RequestReader::State::bad) {
      connection.send(serialize_response(text_response(400, "bad request"), false));
      break;
    }
    ssize_t n = ::recv(slot.fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  ::shutdown(slot.fd.get(), SHUT_RDWR);
  slot.done = true;
}

}  // namespace zelvora::shell::loopback
