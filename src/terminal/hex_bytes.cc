/*
 * Converts bytes to hexadecimal text and back. Reading first strips prefixes and spacing, then
 * checks the length, then decodes pair by pair and stops at the first bad one.
 */
#include "terminal/hex_bytes.hh"

#include <optional>

namespace zelvora::terminal {
namespace {

std::string remove_all(std::string text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // Each search resumes behind the last match in the source text, so characters that become
  // neighbours through a removal are not matched in the same pass.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    from = at + what.size();
  }
  out.append(text, from);
  return out;
}

// The removals run one after the other, each over the whole text, so "00xx" stays "0x".
std::string clean_hex_text(std::string_view hex_data) {
  std::string text(hex_data);
  // Prefixes go before blanks: "0x1B 0x70" becomes "1B70", but "0 x1B" turns into "0x1B" only
  // after the prefix passes and then fails at offset 0.
  for (std::string_view what : {"0x", "0X", " ", "\n", "\r", "\t"}) text = remove_all(text, what);
  return text;
}

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;  // a byte outside ASCII included
}

// The sign counts only in the high place: "+A" gives 10, "A+" fails.
std::optional<std::uint8_t> parse_pair(char high, char low) {
  const auto lo = hex_digit(low);
  if (!lo) return std::nullopt;
  if (high == '+') return *lo;
  const auto hi = hex_digit(high);
  if (!hi) return std::nullopt;
  return static_cast<std::uint8_t>(*hi << 4 | *lo);
}

}  // namespace

std::vector<std::string> bytes_to_hex_pairs(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<std::string> pairs;
  pairs.reserve(bytes.size());
  // The braces build a two-character string; 0x1B picks digits 1 and 11, giving "1B".
  for (const std::uint8_t b : bytes) pairs.push_back({kDigits[b >> 4], kDigits[b & 0x0F]});
  return pairs;
}

std::string bytes_to_hex_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::string& pair : bytes_to_hex_pairs(bytes)) {
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

Result<std::vector<std::uint8_t>> parse_hex_data(std::string_view hex_data) {
  const std::string text = clean_hex_text(hex_data);
  if (text.empty()) return fail("بيانات HEX فارغة");
  // An even length is what keeps `text[at + 1]` inside the text below.
  if (text.size() % 2 != 0) return fail("HEX غير صحيح: عدد الأحرف يجب أن يكون زوجيًا");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const auto byte = parse_pair(text[at], text[at + 1]);
    if (!byte) return fail("HEX غير صحيح عند الموضع " + std::to_string(at));
    bytes.push_back(*byte);
  }
  return bytes;
}

}  // namespace zelvora::terminal
