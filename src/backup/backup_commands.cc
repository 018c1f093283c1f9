/*
 * Appends two rows to the command table, each pairing a command declaration with a lambda that
 * unpacks the parsed arguments, runs the backup or restore, and turns its result into JSON.
 */
#include "backup/backup_commands.hh"

#include "backup/backup.hh"
#include "lib/command_schemas.hh"

namespace zelvora::backup {

void add_backup_commands(CommandTable& table) {
  table.push_back(commands::make_row(
      commands::create_offline_backup,
      [](const commands::CreateBackupArgs& args, CommandContext& ctx) -> Result<Json> {
        Result<BackupInfo> info =
            create_offline_backup(ctx.app, args.file_name, args.manifest_json);
        // The failure text passes through unchanged, so the caller receives the wording of the
        // step that failed.
        if (!info) return fail(info.error());
        return to_json(*info);
      }));
  table.push_back(commands::make_row(
      commands::restore_offline_backup,
      [](const commands::RestoreBackupArgs& args, CommandContext& ctx) -> Result<Json> {
        Result<RestoreResult> restored = restore_offline_backup(ctx.app, args.backup_path);
        if (!restored) return fail(restored.error());
        return to_json(*restored);
      }));
}

}  // namespace zelvora::backup
