#include "shell/capability.hh"

#include <algorithm>
#include <tuple>
#include <vector>

#include "config/capability_table.hh"

namespace zelvora::shell {

namespace {

bool before(const config::AllowedCommand& a, const config::AllowedCommand& b) {
  return std::tie(a.window, a.plugin, a.command) < std::tie(b.window, b.plugin, b.command);
}

// The table in sorted order, made once: every plugin call is looked up in it, and a search
// costs a few comparisons where a walk through the table cost more than a hundred.
const std::vector<config::AllowedCommand>& sorted_table() {
  static const std::vector<config::AllowedCommand> sorted = [] {
    const auto table = config::capability_table();
    std::vector<config::AllowedCommand> rows(table.begin(), table.end());
    std::sort(rows.begin(), rows.end(), before);
    return rows;
  }();
  return sorted;
}

}  // namespace

bool capability_allows(std::string_view window_label, std::string_view plugin,
                       std::string_view command) {
  const auto& rows = sorted_table();
  return std::binary_search(rows.begin(), rows.end(),
                            config::AllowedCommand{window_label, plugin, command}, before);
}

}  // namespace zelvora::shell
