// The terminal module's own command rows, called the way the dispatcher calls them, with the
// port list drawn from whatever the test enumerates.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/command_table.hh"
#include "terminal/terminal_commands.hh"
#include "terminal/terminal_state.hh"

namespace zelvora::terminal::testing {

class TerminalRows {
 public:
  explicit TerminalRows(PortEnumerator enumerate = [] {
    return Result<std::vector<SerialPortInfo>>(std::vector<SerialPortInfo>{});
  }) {
    add_terminal_commands(table_, std::move(enumerate));
  }

  // The answer to one call: the command's JSON, or "!" + its error text.
  Json call(std::string_view name, const Json& args = Json::object()) {
    const auto row = std::find_if(table_.begin(), table_.end(),
                                  [name](const CommandRow& r) { return r.name == name; });
    if (row == table_.end()) throw std::logic_error("no row " + std::string(name));
    const Result<Json> answer = row->run(args, ctx_);
    return answer.ok() ? answer.value() : Json("!" + answer.error());
  }

  TerminalState& state() { return state_; }
  const CommandTable& table() const { return table_; }

 private:
  CommandTable table_;
  AppHandle app_{"/nonexistent", [](std::string_view, const Json&) {}};
  TerminalState state_;
  CommandContext ctx_{app_, state_};
};

}  // namespace zelvora::terminal::testing
