// The two backup commands: write the database and the page's manifest into a ZIP archive, and
// put the database of such an archive back in place of the live one.
//
// Threads: each runs to completion inside the dispatcher call; they keep no state between calls.
#pragma once

#include <cstdint>
#include <string>

#include "lib/app_handle.hh"
#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora::backup {

struct BackupInfo {
  std::string file_name;
  std::string file_path;
  std::string created_at;
  std::uint64_t size_bytes = 0;
};

struct RestoreResult {
  bool restored = true;
  std::string restored_from;
  std::string safety_backup_path;
};

Json to_json(const BackupInfo& info);
Json to_json(const RestoreResult& result);

// Writes "database.db" (a consistent snapshot of the live database) then "manifest.json"
// (`manifest_json` as given) into `file_name` in the backup folder; the archive appears under
// its name only once complete, readable by its owner only (it holds the PIN hashes). Work files
// that an earlier backup or restore left when it was killed go first. Fails with, by the first
// failing step:
//   "تعذر تحديد مجلد بيانات التطبيق: " + cause     no data folder
//   "قاعدة بيانات Offline غير موجودة"               no database file
//   the header check's texts (check_sqlite_header)
//   "اسم ملف النسخة الاحتياطية غير صحيح"            bad name (archive_file_name)
//   "تعذر تحديد مجلد النسخ: " / "تعذر إنشاء مجلد النسخ: " + cause
//   "تعذر قراءة قاعدة البيانات: " + cause          the snapshot failed
//   "تعذر إنشاء ملف النسخة: " + cause
//   "تعذر إضافة قاعدة البيانات إلى ZIP: " + cause
//   "تعذر نسخ قاعدة البيانات إلى ZIP: " + cause    (also a database of 4 GiB or more)
//   "تعذر إضافة manifest إلى ZIP: " + cause
//   "تعذر كتابة manifest: " + cause
//   "تعذر إنهاء ملف ZIP: " + cause
//   "تعذر قراءة حجم النسخة: " + cause
Result<BackupInfo> create_offline_backup(const AppHandle& app, const std::string& file_name,
                                         const std::string& manifest_json);

// Checks the archive at `backup_path` and its manifest, extracts and checks its database, keeps
// a safety copy of the live database in the data folder's "backups" (byte for byte when SQLite
// cannot read it), and renames the extracted file over the live one (removing the live
// database's stale log files first). The extraction stops at the first sign of a hostile entry,
// and the temporary file never outlives a failed restore. Refused while this process still holds
// the live database open. Texts: see restore_backup.cc.
Result<RestoreResult> restore_offline_backup(const AppHandle& app, const std::string& backup_path);

}  // namespace zelvora::backup
