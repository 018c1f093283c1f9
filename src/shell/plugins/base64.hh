// Base64 (RFC 4648, with padding): how HTTP bodies cross the page bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvora::shell {

std::string base64_encode(std::string_view bytes);
// std::nullopt when `text` is not base64 (whitespace is not allowed either).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zelvora::shell
