#include "lib/command_schemas.hh"

namespace zelvora::commands {

const std::vector<std::string_view>& command_names() {
  static const std::vector<std::string_view> names = std::apply(
      [](const auto&... schema) { return std::vector<std::string_view>{schema.name...}; },
      all_schemas);
  return names;
}

}  // namespace zelvora::commands
