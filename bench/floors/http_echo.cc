// The floor of the loopback figure: a bare keep-alive HTTP server on 127.0.0.1 that answers every
// POST with the program's answer to "SELECT 1", byte for byte (its head included), one connection
// at a time. Prints "FLOOR serving on PORT" and serves until it is ended.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kBody = R"({"ok":true,"value":[{"1":1}]})";
const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(kBody.size()) +
                            "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n"
                            "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n\r\n" +
                            kBody;

// Answers each whole request on `fd` until the peer goes.
void serve(int fd) {
  std::string buffer;
  char chunk[8192];
  for (;;) {
    auto end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      auto at = buffer.find("Content-Length: ");
      std::size_t length = at == std::string::npos || at > end ? 0 : std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
      if (buffer.size() >= end + 4 + length) {
        buffer.erase(0, end + 4 + length);
        if (send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL) < 0) return;
        continue;
      }
    }
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("http_echo");
    return 1;
  }
  std::printf("FLOOR serving on %d\n", ntohs(address.sin_port));
  for (;;) {
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    serve(fd);
    close(fd);
  }
}
