// Bytes as hexadecimal text, both ways, for the test writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hh"

namespace zelvora::terminal {

// Each byte as two upper-case hexadecimal digits: {0x1B, 0x70} gives {"1B", "70"}.
std::vector<std::string> bytes_to_hex_pairs(std::span<const std::uint8_t> bytes);

// The pairs joined by one space ("1B 70 00"); no bytes give the empty text.
std::string bytes_to_hex_text(std::span<const std::uint8_t> bytes);

// Reads the page's hexadecimal text: every "0x", then "0X", then blank, tab and line break is
// removed, and what is left is read two characters a byte. Fails with
//   "بيانات HEX فارغة" when nothing is left,
//   "HEX غير صحيح: عدد الأحرف يجب أن يكون زوجيًا" for an odd number of bytes of text,
//   "HEX غير صحيح عند الموضع {offset}" for the first pair that is not a byte (offset in bytes of
//   the cleaned text: 0, 2, 4...). A pair may also be "+" and one digit.
Result<std::vector<std::uint8_t>> parse_hex_data(std::string_view hex_data);

}  // namespace zelvora::terminal
