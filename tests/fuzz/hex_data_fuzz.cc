// The terminal's hexadecimal text reader: any bytes it accepts are written back as text that
// reads to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/hex_bytes.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = zelvora::terminal::parse_hex_data(text);
  if (!bytes) return 0;
  auto again = zelvora::terminal::parse_hex_data(zelvora::terminal::bytes_to_hex_text(*bytes));
  if (!again || *again != *bytes) std::abort();
  return 0;
}
