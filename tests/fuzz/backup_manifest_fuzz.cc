// The manifest of an archive being restored: any text, read strictly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backup/manifest.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zelvora::backup::parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
