#pragma once

#include "lib/command_table.hh"

namespace zelvora::printing {

// Adds this module's rows to the application's command table.
void add_printing_commands(CommandTable& table);

}  // namespace zelvora::printing
