/*
 * Checks and copies SQLite files through short-lived connections held by owning handles, so every
 * return path releases them. The header check reads plain bytes and opens no connection; the
 * snapshot and the quick check go through open_database. Error texts are taken from a connection
 * while its handle is still alive, since closing it would invalidate them.
 */
#include "backup/sqlite_file.hh"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "backup/file_ops.hh"

namespace zelvora::backup {
namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinishBackup {
  void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};

struct FinalizeStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// SQLite leaves the handle null when it cannot allocate one; the text then comes from the code
// alone.
std::string message_of(sqlite3* db, int code) {
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

Result<Database> open_database(const std::filesystem::path& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  // Owned before rc is looked at, because a failed open usually still yields a handle that must be
  // closed.
  Database db(raw);
  if (rc != SQLITE_OK) return fail(message_of(db.get(), rc));
  // Waits up to 5000 ms for another connection's lock before reporting the database as busy.
  sqlite3_busy_timeout(db.get(), 5000);
  return db;
}

Result<Unit> exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(sqlite3_errmsg(db));
  return Unit{};
}

}  // namespace

Result<Unit> check_sqlite_header(const std::filesystem::path& path) {
  Result<Fd> file = open_for_reading(path);
  if (!file) return fail("تعذر فتح قاعدة البيانات: " + file.error());
  std::array<char, 16> header{};
  std::size_t got = 0;
  // A read may return less than asked: after 10 bytes the next one asks for the remaining 6. An
  // empty or shorter file ends in the failure below, which matters because SQLite itself would
  // open an empty file as an empty database.
  while (got < header.size()) {
    Result<std::size_t> n = read_some(file->get(), header.data() + got, header.size() - got);
    if (!n) return fail("ملف قاعدة البيانات غير صالح: " + n.error());
    if (*n == 0) return fail("ملف قاعدة البيانات غير صالح: failed to fill whole buffer");
    got += *n;
  }
  if (std::string_view(header.data(), header.size()) != kSqliteHeader) return fail(kNotSqlite);
  return Unit{};
}

Result<Unit> snapshot_database(const std::filesystem::path& source,
                               const std::filesystem::path& target) {
  // Without SQLITE_OPEN_CREATE a missing source is a failure instead of a new empty database.
  Result<Database> from = open_database(source, SQLITE_OPEN_READWRITE);
  if (!from) return fail(from.error());
  Result<Database> to = open_database(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!to) return fail(to.error());
  // The copy is a new file nobody else reads until it is finished: no journal needed.
  if (Result<Unit> r = exec(to->get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"); !r) {
    return r;
  }
  {
    // Lives in its own block so that the backup is finished before the target connection is used
    // again. SQLite reports a failed init on the target, hence the message from `to`.
    const std::unique_ptr<sqlite3_backup, FinishBackup> copy(
        sqlite3_backup_init(to->get(), "main", from->get(), "main"));
    if (!copy) return fail(sqlite3_errmsg(to->get()));
    // One step over all pages holds a single read transaction on the source: one snapshot even
    // when the page writes meanwhile (in WAL mode the writer is not blocked).
    const int rc = sqlite3_backup_step(copy.get(), -1);
    if (rc != SQLITE_DONE) return fail(sqlite3_errstr(rc));
  }
  // Finishing the backup records its outcome on the target connection, and the deleter drops the
  // return value, so the error is picked up here.
  if (const int rc = sqlite3_errcode(to->get()); rc != SQLITE_OK && rc != SQLITE_DONE) {
    return fail(sqlite3_errmsg(to->get()));
  }
  // The copied header still says WAL; a copy on its own must not depend on a log file.
  if (Result<Unit> r = exec(to->get(), "PRAGMA journal_mode=DELETE"); !r) return r;
  return Unit{};
}

// A sound database gives a single row reading "ok"; otherwise each row describes a problem, and
// only the first is fetched.
Result<Unit> quick_check(const std::filesystem::path& path) {
  Result<Database> db = open_database(path, SQLITE_OPEN_READWRITE);
  if (!db) return fail(db.error());
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db->get(), "PRAGMA quick_check", -1, &raw, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db->get()));
  }
  // Declared after db, so it is finalized before the connection closes.
  const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(raw);
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return fail(sqlite3_errmsg(db->get()));
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  // Copied because the column text belongs to the statement. A null text becomes empty and so
  // counts as a failure.
  const std::string first = text != nullptr ? text : "";
  if (first != "ok") return fail(first);
  return Unit{};
}

}  // namespace zelvora::backup
