/*
 * Makes the bridge token from kernel random bytes and checks a presented one against it.
 */
#include "shell/token.hh"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace zelvora::shell {

std::string new_bridge_token() {
  std::uint8_t bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // May return fewer bytes than asked or be interrupted by a signal, so the loop continues until
    // all 16 are filled.
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read random bytes for the bridge token");
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0f]);
  }
  return token;
}

bool token_matches(std::string_view expected, std::string_view given) {
  // An empty expected token matches nothing, not even an empty one.
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Differing bits accumulate without an early exit: 'a' against 'b' leaves 0x03.
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return difference == 0;
}

}  // namespace zelvora::shell
