// The application's command table: one row per command name. Each native module contributes its
// rows through add_<module>_commands(); the dispatcher (invoke_handler) looks names up exactly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/app_handle.hh"
#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora {

namespace terminal {
class TerminalState;
}

// What the shell supplies to a command besides the page's arguments.
struct CommandContext {
  AppHandle& app;
  terminal::TerminalState& terminal_state;
};

// A row decodes its arguments with ArgReader (lib/args.hh) in the table's key order and runs the
// command. A decode failure is thrown as DecodeError and turned into its text by the dispatcher.
struct CommandRow {
  std::string name;
  std::function<Result<Json>(const Json& args, CommandContext& ctx)> run;
};

using CommandTable = std::vector<CommandRow>;

}  // namespace zelvora
