#include "shell/capability.hh"

#include <functional>
#include <unordered_set>

#include "config/capability_table.hh"

namespace zelvora::shell {

namespace {

struct RowHash {
  std::size_t operator()(const config::AllowedCommand& row) const {
    const std::hash<std::string_view> hash;
    std::size_t h = hash(row.window);
    h = h * 31 + hash(row.plugin);
    return h * 31 + hash(row.command);
  }
};

struct RowEqual {
  bool operator()(const config::AllowedCommand& a, const config::AllowedCommand& b) const {
    return a.command == b.command && a.plugin == b.plugin && a.window == b.window;
  }
};

// The table as a hash set, made once: every plugin call is looked up in it, and one hash costs
// less than the dozen comparisons of a search through the sorted rows.
const std::unordered_set<config::AllowedCommand, RowHash, RowEqual>& table_set() {
  static const std::unordered_set<config::AllowedCommand, RowHash, RowEqual> rows = [] {
    const auto table = config::capability_table();
    return std::unordered_set<config::AllowedCommand, RowHash, RowEqual>(table.begin(), table.end(),
                                                                         table.size() * 2);
  }();
  return rows;
}

}  // namespace

bool capability_allows(std::string_view window_label, std::string_view plugin,
                       std::string_view command) {
  return table_set().contains(config::AllowedCommand{window_label, plugin, command});
}

}  // namespace zelvora::shell
