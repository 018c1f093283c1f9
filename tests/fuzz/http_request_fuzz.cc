// The loopback server's request reader, fed a connection's bytes in pieces whose size the input
// picks, must see exactly what it sees when the bytes arrive at once: the same heads, bodies and
// refusal, whatever the reads split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/loopback/http_message.hh"

namespace {

using zelvora::shell::loopback::HttpRequest;
using zelvora::shell::loopback::RequestReader;

// What the reader hands out, as text, after the bytes fed so far; false once it refused them.
bool drain(RequestReader& reader, HttpRequest& request, std::vector<std::string>& seen) {
  for (;;) {
    switch (reader.next(request)) {
      case RequestReader::State::incomplete: return true;
      case RequestReader::State::bad: seen.emplace_back("bad"); return false;
      case RequestReader::State::head:
        if (request.body_size > RequestReader::kMaxBodyBytes) std::abort();
        (void)request.header("Host");
        (void)request.query_param("token");
        seen.push_back("head " + request.method + " " + request.target + " " + std::to_string(request.body_size));
        break;
      case RequestReader::State::complete:
        if (request.body.size() != request.body_size) std::abort();
        seen.push_back("body " + request.body);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t{data[0]} + 1;  // 1 to 256 bytes a read
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> whole;
  {
    RequestReader reader;
    HttpRequest request;
    reader.feed(bytes);
    drain(reader, request, whole);
  }
  std::vector<std::string> pieces;
  {
    RequestReader reader;
    HttpRequest request;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.feed(bytes.substr(at, piece));
      if (!drain(reader, request, pieces)) break;
    }
  }
  if (pieces != whole) std::abort();
  return 0;
}
