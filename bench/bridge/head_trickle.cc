// head_trickle [HEADS]: the loopback request reader's cost for a 16 KB request head that arrives
// one byte at a time (a local process that trickles heads on many connections spends the reactor
// thread's time, not its own), beside the same head arriving whole. Prints microseconds per head.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/loopback/http_message.hh"

namespace {

using zelvora::shell::loopback::HttpRequest;
using zelvora::shell::loopback::RequestReader;

std::string big_head() {
  std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n";
  while (head.size() < RequestReader::kMaxHeaderBytes - 200) head += "X-Filler: " + std::string(60, 'a') + "\r\n";
  return head + "\r\n";
}

double micros_per_head(const std::string& head, std::size_t piece, int heads) {
  const auto started = std::chrono::steady_clock::now();
  for (int n = 0; n < heads; ++n) {
    RequestReader reader;
    HttpRequest request;
    for (std::size_t at = 0; at < head.size(); at += piece) {
      reader.feed(std::string_view(head).substr(at, piece));
      if (reader.next(request) != RequestReader::State::incomplete) break;
    }
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - started;
  return spent.count() / heads;
}

}  // namespace

int main(int argc, char** argv) {
  const int heads = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::string head = big_head();
  const double whole = micros_per_head(head, head.size(), heads);
  const double trickled = micros_per_head(head, 1, heads);
  std::printf("a %zu-byte head: %.1f us whole, %.1f us one byte at a time (%.0fx); 4,000 such "
              "connections cost the reactor %.2f s\n",
              head.size(), whole, trickled, trickled / whole, trickled * 4000 / 1e6);
  return 0;
}
