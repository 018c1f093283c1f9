#include "backup/backup_commands.hh"

namespace zelvora::backup {

void add_backup_commands(CommandTable& /*table*/) {}

}  // namespace zelvora::backup
