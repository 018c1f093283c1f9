/*
 * Converts and checks text crossing between C strings and C++ strings.
 */
#include "softphone/softphone_text.hh"

#include <cstdint>
#include <cstring>
#include <span>

#include "lib/unicode_text.hh"

namespace zelvora::softphone {

std::string buffer_text(const char* text) {
  // Null must be caught first, since strlen needs a real, zero-terminated buffer.
  if (!text) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  return decode_utf8_lossy(std::span(bytes, std::strlen(text)));
}

std::string trimmed(std::string_view text) {
  return std::string(trim_unicode_whitespace(text));
}

// The search covers the view's full length, so embedded zeros are found.
bool fits_c_text(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace zelvora::softphone
