// Asset lookup for any requested path: the answer is always one of the table's own files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hh"
#include "shell/brotli_codec.hh"

namespace {

using zelvora::shell::EmbeddedAsset;

struct Table {
  std::vector<std::string> paths{"/index.html", "/app.js", "/docs/index.html", "/fonts/a b.ttf"};
  std::vector<std::string> streams;
  std::vector<EmbeddedAsset> rows;

  Table() {
    for (const std::string& path : paths) {
      const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(path.data()),
                                                path.size());
      streams.push_back(zelvora::shell::brotli_compress(plain, 5));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
      rows.push_back({paths[i], reinterpret_cast<const std::uint8_t*>(streams[i].data()),
                      streams[i].size(), paths[i].size()});
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table table;
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  auto served = zelvora::shell::serve_asset(table.rows, request);
  // "/index.html" is in the table, so every path has an answer, and it is a file of the table.
  if (!served) std::abort();
  bool known = false;
  for (const std::string& path : table.paths) known = known || (served->path == path && served->bytes == path);
  if (!known) std::abort();
  return 0;
}
