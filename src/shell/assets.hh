// The page's files as the executable carries them, and the rules by which a requested path is
// answered from them. Both transports (the window's scheme and the loopback server) serve
// through serve_asset().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvora::shell {

// One file: its path (beginning with "/") and its bytes as one Brotli stream.
struct EmbeddedAsset {
  std::string_view path;
  const std::uint8_t* stream;
  std::size_t stream_size;
  std::size_t plain_size;
};

// The table generated at build time from the page's build output (sorted by path).
std::span<const EmbeddedAsset> embedded_assets();

struct ServedFile {
  std::string path;  // the table entry that answered
  std::string content_type;
  std::string bytes;  // uncompressed
};

// The content type for a file name, from its extension (JS is text/javascript, or the web view
// refuses module scripts); application/octet-stream for anything unknown.
std::string_view content_type_for(std::string_view path);

// Answers `request_path` (query and fragment are dropped, %XX decoded) from `table`: the exact
// path, else path + ".html", else path + "/index.html", else "/index.html". nullopt when even
// "/index.html" is missing or a stream does not decode.
std::optional<ServedFile> serve_asset(std::span<const EmbeddedAsset> table,
                                      std::string_view request_path);

}  // namespace zelvora::shell
