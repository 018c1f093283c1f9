// The database file as SQLite sees it: its header, a consistent snapshot and a quick check.
// This is the backup module's only SQLite file; each function opens its own connection and
// closes it before it returns.
#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.hh"

namespace zelvora::backup {

// The first 16 bytes of every SQLite database file.
inline constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
inline constexpr const char* kNotSqlite = "الملف ليس قاعدة بيانات SQLite صحيحة";

// Succeeds when the file's first 16 bytes are "SQLite format 3" and a zero byte. Fails with
//   "تعذر فتح قاعدة البيانات: " + cause    the file cannot be opened
//   "ملف قاعدة البيانات غير صالح: " + cause  fewer than 16 bytes can be read
//   "الملف ليس قاعدة بيانات SQLite صحيحة"   the bytes differ
Result<Unit> check_sqlite_header(const std::filesystem::path& path);

// Writes a consistent copy of the database at `source` (what a reader sees in one transaction,
// write-ahead log included) to the new file `target`, in rollback-journal mode so the copy stands
// alone. Memory stays flat whatever the size. Fails with SQLite's description.
Result<Unit> snapshot_database(const std::filesystem::path& source,
                               const std::filesystem::path& target);

// Runs "PRAGMA quick_check" on `path`; fails with its first reported problem or with SQLite's
// description when the file cannot be read as a database.
Result<Unit> quick_check(const std::filesystem::path& path);

}  // namespace zelvora::backup
