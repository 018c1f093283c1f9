#include "shell/app/invoke_handler.hh"

#include <algorithm>
#include <exception>

#include "backup/backup_commands.hh"
#include "printing/printing_commands.hh"
#include "softphone/softphone_commands.hh"
#include "terminal/terminal_commands.hh"

namespace zelvora {

const CommandTable& application_commands() {
  // Built on first use and never changed afterwards, so readers need no lock.
  static const CommandTable table = [] {
    CommandTable rows;
    printing::add_printing_commands(rows);
    terminal::add_terminal_commands(rows);
    softphone::add_softphone_commands(rows);
    backup::add_backup_commands(rows);
    return rows;
  }();
  return table;
}

bool dispatch_command(const CommandTable& table, std::string_view name, const Json& args,
                      CommandContext& ctx, std::optional<Result<Json>>& answer) {
  const auto row = std::find_if(table.begin(), table.end(),
                                [name](const CommandRow& r) { return r.name == name; });
  if (row == table.end()) return false;
  try {
    answer.emplace(row->run(args, ctx));
  } catch (const std::exception& e) {
    // A decode failure (DecodeError) or a command that throws still answers the page once, with
    // what went wrong.
    answer.emplace(fail(e.what()));
  }
  return true;
}

bool invoke_handler(std::string_view name, const Json& args, CommandContext& ctx,
                    std::optional<Result<Json>>& answer) {
  return dispatch_command(application_commands(), name, args, ctx, answer);
}

}  // namespace zelvora
