// Brotli streams of the embedded page files: compressed once by the build tool, decompressed each
// time a file is served. The only file that includes the Brotli library is brotli_codec.cc.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zelvora::shell {

// One Brotli stream of `plain` at the given quality (0..11). Throws std::runtime_error when the
// encoder refuses (it only does so when out of memory).
std::string brotli_compress(std::span<const std::uint8_t> plain, int quality);

// The bytes of one whole Brotli stream; nullopt when the stream is corrupt or truncated.
// `size_hint` (the known uncompressed size) only saves reallocations.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream,
                                             std::size_t size_hint = 0);

}  // namespace zelvora::shell
