#pragma once

#include "lib/command_table.hh"

namespace zelvora::backup {

// Adds this module's rows to the application's command table.
void add_backup_commands(CommandTable& table);

}  // namespace zelvora::backup
