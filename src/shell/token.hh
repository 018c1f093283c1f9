// The loopback transport's per-run secret: 128 random bits as hex, compared in constant time.
#pragma once

#include <string>
#include <string_view>

namespace zelvora::shell {

// 32 lowercase hex digits from the kernel's random source. Throws std::runtime_error when the
// source cannot be read (the server then does not start).
std::string new_bridge_token();

// True when `given` equals `expected`; the time taken does not depend on where they differ.
bool token_matches(std::string_view expected, std::string_view given);

}  // namespace zelvora::shell
