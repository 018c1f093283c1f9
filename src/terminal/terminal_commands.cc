#include "terminal/terminal_commands.hh"

namespace zelvora::terminal {

void add_terminal_commands(CommandTable& /*table*/) {}

}  // namespace zelvora::terminal
