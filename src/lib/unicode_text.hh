// Small UTF-8 helpers for names and bytes that come from outside (ports, peers).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvora {

// `text` without leading and trailing Unicode white space (tabs, line breaks, spaces, no-break
// and ideographic spaces...). Bytes that are not valid UTF-8 are kept as they are.
std::string_view trim_unicode_whitespace(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `bytes` read as UTF-8; each ill-formed sequence (its longest valid prefix) becomes one U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace zelvora
