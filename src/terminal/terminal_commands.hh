#pragma once

#include "lib/command_table.hh"
#include "terminal/port_discovery.hh"

namespace zelvora::terminal {

// Adds this module's seven rows to the application's command table; the port list comes from the
// computer's own serial ports.
void add_terminal_commands(CommandTable& table);

// The same rows with the port list taken from `enumerate` (tests list pseudo-terminals).
void add_terminal_commands(CommandTable& table, PortEnumerator enumerate);

}  // namespace zelvora::terminal
