#include "shell/capability.hh"

#include <algorithm>

#include "config/capability_table.hh"

namespace zelvora::shell {

bool capability_allows(std::string_view window_label, std::string_view plugin,
                       std::string_view command) {
  const auto table = config::capability_table();
  return std::any_of(table.begin(), table.end(), [&](const config::AllowedCommand& row) {
    return row.window == window_label && row.plugin == plugin && row.command == command;
  });
}

}  // namespace zelvora::shell
