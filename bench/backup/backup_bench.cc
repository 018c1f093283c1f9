// Backup and restore of a large database: seconds and peak memory of each command.
//
//   backup_bench [--rows N] [--folder DIR]
//
// Fills a database with N sales rows (default 1,000,000, about 500 MB), then runs
// create_offline_backup and restore_offline_backup, each in a child process of its own so that
// its peak resident memory is measured alone. Both stream the file, so their peak should stay
// near the same few tens of MB whatever N is (compare a run with --rows 100000). Its own folder
// is removed however the run ends.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "backup/backup.hh"
#include "support/run_cleanup.hh"

namespace fs = std::filesystem;
using zelvora::AppHandle;
using zelvora::bench::RunCleanup;

namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// N sales rows of about 500 bytes each, in WAL mode like the page's database.
void fill(const fs::path& path, long rows) {
  sqlite3* raw = nullptr;
  check(sqlite3_open(path.c_str(), &raw), raw);
  const std::unique_ptr<sqlite3, CloseDb> db(raw);
  check(sqlite3_exec(db.get(),
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                     "CREATE TABLE sales(id TEXT PRIMARY KEY, created_at TEXT NOT NULL,"
                     " total REAL NOT NULL, payload TEXT NOT NULL); BEGIN",
                     nullptr, nullptr, nullptr),
        db.get());
  sqlite3_stmt* raw_statement = nullptr;
  check(sqlite3_prepare_v2(db.get(), "INSERT INTO sales VALUES (?, ?, ?, ?)", -1, &raw_statement,
                           nullptr),
        db.get());
  const std::unique_ptr<sqlite3_stmt, Finalize> insert(raw_statement);
  std::mt19937_64 random(42);
  char id[40];
  std::string payload;
  for (long i = 0; i < rows; ++i) {
    std::snprintf(id, sizeof id, "%016llx-%08lx", static_cast<unsigned long long>(random()), i);
    payload = R"({"reference_no":"INV-)" + std::to_string(i) + R"(","items":[)";
    while (payload.size() < 420)
      payload += R"({"p":)" + std::to_string(random() % 100000) + R"(,"q":2},)";
    payload += "{}]}";
    sqlite3_bind_text(insert.get(), 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, "2025-01-01T10:00:00.000Z", -1, SQLITE_STATIC);
    sqlite3_bind_double(insert.get(), 3, static_cast<double>(random() % 100000) / 100.0);
    sqlite3_bind_text(insert.get(), 4, payload.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(insert.get()), db.get());
    sqlite3_reset(insert.get());
  }
  check(
      sqlite3_exec(db.get(), "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
      db.get());
}

// Runs `work` in a child process; prints its wall time and peak resident memory.
bool measure(RunCleanup& cleanup, const char* label, const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = cleanup.fork_group();
  if (child == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  cleanup.forget_group(child);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-8s %8.2f s   peak %7.1f MiB\n", label, seconds, usage.ru_maxrss / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  RunCleanup cleanup;
  long rows = 1'000'000;
  fs::path folder;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--rows")
      rows = std::atol(argv[i + 1]);
    else if (arg == "--folder")
      folder = argv[i + 1];
  }
  const bool own_folder = folder.empty();
  if (own_folder) {
    std::string pattern = (fs::temp_directory_path() / "zelvora-backup-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    folder = pattern;
    cleanup.add_folder(folder);
  }
  // No download folder: archives go to the data folder's "backups".
  ::setenv("XDG_CONFIG_HOME", (folder / "no-config").c_str(), 1);
  AppHandle app{folder / "data", {}};
  fs::create_directories(app.data_dir);
  const fs::path db = app.data_dir / "zelvora_pos_offline_v2.db";

  if (!measure(cleanup, "fill", [&] {
        fill(db, rows);
        return true;
      }))
    return 1;
  std::printf("database %ld rows, %.1f MiB\n", rows,
              static_cast<double>(fs::file_size(db)) / 1048576.0);

  const fs::path archive = app.data_dir / "backups" / "bench.zip";
  const bool backed_up = measure(cleanup, "backup", [&] {
    auto info = zelvora::backup::create_offline_backup(
        app, "bench",
        R"({"app":"ZELVORA POS","edition":"offline","version":1,"database":"zelvora_pos_offline_v2.db"})");
    if (!info) std::fprintf(stderr, "%s\n", info.error().c_str());
    return info.ok();
  });
  if (!backed_up) return 1;
  std::printf("archive %.1f MiB\n", static_cast<double>(fs::file_size(archive)) / 1048576.0);

  const bool restored = measure(cleanup, "restore", [&] {
    auto result = zelvora::backup::restore_offline_backup(app, archive.string());
    if (!result) std::fprintf(stderr, "%s\n", result.error().c_str());
    return result.ok();
  });
  if (own_folder) cleanup.remove_folder(folder);
  return restored ? 0 : 1;
}
