// The loopback server's request reader, fed a connection's bytes in pieces whose sizes the input
// picks: it must never read past what it holds, and what it hands out must agree with the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/loopback/http_message.hh"

using zelvora::shell::loopback::HttpRequest;
using zelvora::shell::loopback::RequestReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is the size of the pieces the connection delivers (1 to 256 bytes).
  const std::size_t piece = std::size_t{data[0]} + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RequestReader reader;
  HttpRequest request;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.feed(bytes.substr(at, piece));
    for (;;) {
      const RequestReader::State state = reader.next(request);
      if (state == RequestReader::State::bad) return 0;  // the connection ends here
      if (state == RequestReader::State::incomplete) break;
      if (state == RequestReader::State::head) {
        if (request.body_size > RequestReader::kMaxBodyBytes) std::abort();
        (void)request.header("Host");
        (void)request.query_param("token");
        continue;
      }
      if (request.body.size() != request.body_size) std::abort();
    }
  }
  return 0;
}
