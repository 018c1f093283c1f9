/*
 * Reads bytes as UTF-8 one sequence at a time. The three public functions share one loop:
 * decode_at judges the sequence at an offset and the caller advances by the length it returns,
 * which is at least 1 even for bad bytes, so the loop ends. They differ in what an ill-formed part
 * means: is_valid_utf8 stops, trimming keeps it as text, and the lossy decoder puts U+FFFD in its
 * place.
 */
#include "lib/unicode_text.hh"

#include <cstddef>

namespace zelvora {
namespace {

struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 1;  // bytes consumed: the sequence, or the ill-formed part of it
  bool valid = false;
};

Decoded decode_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::uint8_t lead = bytes[at];
  if (lead < 0x80) return {lead, 1, true};
  std::size_t trailing = 0;
  char32_t cp = 0;
  // Bounds for the first trailing byte only; later ones always use 80 to BF. E0 80 80 fails at its
  // second byte, since 80 is below A0.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {};
  }
  for (std::size_t k = 1; k <= trailing; ++k) {
    if (at + k >= bytes.size()) return {0, k, false};
    const std::uint8_t b = bytes[at + k];
    const std::uint8_t lo = k == 1 ? low : 0x80;
    const std::uint8_t hi = k == 1 ? high : 0xBF;
    // The offending byte is not counted, so the caller reads it again as a possible lead: E2 82 41
    // gives an invalid part of 2 bytes, then the letter A.
    if (b < lo || b > hi) return {0, k, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, trailing + 1, true};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto bytes = as_bytes(text);
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_at(bytes, at);
    if (!d.valid) return false;
    at += d.length;
  }
  return true;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  const auto bytes = as_bytes(text);
  std::size_t begin = bytes.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_at(bytes, at);
    if (!(d.valid && is_white_space(d.code_point))) {
      // A begin still equal to the size means nothing has been kept yet. Text of white space alone
      // leaves end at 0 and gives an empty view.
      if (begin == bytes.size()) begin = at;
      end = at + d.length;
    }
    at += d.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_at(bytes, at);
    // U+FFFD takes three bytes, so a single bad byte can make the result longer than the input.
    append_utf8(out, d.valid ? d.code_point : U'\uFFFD');
    at += d.length;
  }
  return out;
}

}  // namespace zelvora
