#pragma once

#include "lib/command_table.hh"

namespace zelvora::terminal {

// Adds this module's rows to the application's command table.
void add_terminal_commands(CommandTable& table);

}  // namespace zelvora::terminal
