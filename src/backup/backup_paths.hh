// Where the backup commands read and write: the database file, the backup folders, the restore's
// temporary file and the safety copies. Every path is joined from the data folder or the user's
// download folder and fixed parts.
#pragma once

#include <filesystem>
#include <optional>

#include "lib/app_handle.hh"
#include "lib/result.hh"

namespace zelvora::backup {

inline constexpr const char* kRestoreTempFileName = "zelvora_pos_restore_temp.db";
inline constexpr const char* kBackupFolderName = "ZELVORA POS Backups";
inline constexpr const char* kFallbackFolderName = "backups";

// The per-user data folder; fails with the reason it is unknown.
Result<std::filesystem::path> data_folder(const AppHandle& app);

// The database file in the data folder. Only builds the path. Fails with
// "تعذر تحديد مجلد بيانات التطبيق: " + cause.
Result<std::filesystem::path> offline_db_path(const AppHandle& app);

// The user's download folder as the XDG user-dirs file names it (XDG_DOWNLOAD_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs); nothing when it names none.
std::optional<std::filesystem::path> download_folder();

// The folder an archive goes to, created with its parents: "ZELVORA POS Backups" in the
// download folder, else silently "backups" in the data folder. Fails with
// "تعذر تحديد مجلد النسخ: " + cause or "تعذر إنشاء مجلد النسخ: " + cause.
Result<std::filesystem::path> backup_folder(const AppHandle& app);

// Creates `folder` with its parents; fails with the system's description.
Result<Unit> create_folders(const std::filesystem::path& folder);

}  // namespace zelvora::backup
