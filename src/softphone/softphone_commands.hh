#pragma once

#include "lib/command_table.hh"

namespace zelvora::softphone {

// Adds this module's rows to the application's command table.
void add_softphone_commands(CommandTable& table);

}  // namespace zelvora::softphone
