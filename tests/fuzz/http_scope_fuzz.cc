// The HTTP plugin's address check. What it lets through must be its own normal form (checking it
// again changes nothing) and must lie under the base followed by "/".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/plugins/http_scope.hh"

namespace {
constexpr std::string_view kBase = "https://api.zelvora.sa/api";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  if (auto normal = zelvora::shell::normalize_url(url)) {
    auto again = zelvora::shell::normalize_url(*normal);
    if (!again || *again != *normal) std::abort();
  }
  if (auto scoped = zelvora::shell::scoped_url(url, kBase)) {
    if (!scoped->starts_with(std::string(kBase) + "/")) std::abort();
    auto again = zelvora::shell::scoped_url(*scoped, kBase);
    if (!again || *again != *scoped) std::abort();
  }
  return 0;
}
