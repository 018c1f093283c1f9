/*
 * Restores archives into a sandbox and checks three things: the answer, the live database and what
 * else is left in the data folder. Row counts tell the databases apart, so each test gives the
 * live and the archived one different numbers where it matters. Successful restores must keep the
 * replaced data as a safety copy; failed ones must leave the live rows and no temporary file.
 * Several tests depend on when a connection closes, because closing the last one folds SQLite's
 * log into the main file and removes it.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "backup/backup.hh"
#include "backup_support.hh"

namespace {

using namespace backup_test;
using zelvora::backup::create_offline_backup;
using zelvora::backup::restore_offline_backup;

// Gives the bytes of a database with exactly `count` notes. The file sits in the sandbox root,
// outside the data folder, so it does not count as a leftover.
Bytes notes_database(const Sandbox& box, int count) {
  const fs::path path = box.root / "source.db";
  // An earlier source would keep its rows, since open_notes reuses an existing table.
  fs::remove(path);
  {
    const Db db = open_notes(path);
    add_notes(db.get(), count, "from the archive");
    // Leaving WAL mode moves the rows into the main file and marks it as a rollback-journal
    // database. Reading that one file then gives the whole content.
    sqlite3_exec(db.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  }
  return read_file(path);
}

// The name is fixed, so a second archive in the same sandbox replaces the first.
fs::path write_archive(const Sandbox& box, const std::vector<ZipItem>& items) {
  const fs::path path = box.root / "given.zip";
  write_file(path, make_zip(items));
  return path;
}

// Lists whatever lies in the data folder besides the database and the backups folder, which
// includes a temporary file and the -wal and -shm files.
std::vector<std::string> leftovers(const Sandbox& box) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(box.data)) {
    const std::string name = entry.path().filename().string();
    if (name != "zelvora_pos_offline_v2.db" && name != "backups") out.push_back(name);
  }
  return out;
}

TEST(RestoreBackup, PutsTheBackupBackAndKeepsTheReplacedDataAside) {
  Sandbox box;
  add_notes(open_notes(box.db()).get(), 3, "before the backup");
  auto info = create_offline_backup(box.app, "round", manifest_text());
  ASSERT_TRUE(info.ok()) << info.error();
  // These rows come after the archive was made: the live database now holds 7 and the archive 3.
  // The counts below show which one ended up where.
  add_notes(open_notes(box.db()).get(), 4, "after the backup");

  // The path is given with spaces and a line break around it; the answer must name the trimmed
  // path.
  auto restored = restore_offline_backup(box.app, "  " + info->file_path + "\n");
  ASSERT_TRUE(restored.ok()) << restored.error();

  EXPECT_TRUE(restored->restored);
  EXPECT_EQ(restored->restored_from, info->file_path);
  EXPECT_EQ(count_notes(box.db()), 3);
  EXPECT_EQ(integrity(box.db()), "ok");
  const fs::path safety = restored->safety_backup_path;
  EXPECT_EQ(safety.parent_path(), box.data / "backups");
  EXPECT_THAT(safety.filename().string(),
              testing::MatchesRegex(
                  "before-restore_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}[.]db"));
  EXPECT_EQ(count_notes(safety), 7);
  EXPECT_THAT(leftovers(box), testing::IsEmpty());
  EXPECT_TRUE(fs::exists(info->file_path));
  // The database, its safety copy and the archive hold the PIN hashes: their owner's only.
  for (const fs::path& file : {box.db(), safety, fs::path(info->file_path)}) {
    EXPECT_EQ(static_cast<int>(fs::status(file).permissions()), 0600) << file;
  }
}

TEST(RestoreBackup, AStaleLogBesideTheLiveDatabaseIsNotReplayedIntoTheRestoredOne) {
  Sandbox box;
  add_notes(open_notes(box.db()).get(), 2, "in the backup");
  auto info = create_offline_backup(box.app, "wal", manifest_text());
  ASSERT_TRUE(info.ok()) << info.error();
  {
    // Rows committed into the log only, and the log left behind as a crash would leave it.
    const Db page = open_notes(box.db());
    // With automatic checkpoints off, the 30 rows stay in the log for as long as `page` is open.
    sqlite3_wal_autocheckpoint(page.get(), 0);
    add_notes(page.get(), 30, "only in the log");
    // The log has to be copied now: closing `page` writes its rows into the database and deletes
    // it.
    fs::copy_file(box.root / "data" / "zelvora_pos_offline_v2.db-wal", box.root / "kept-wal");
  }
  // Puts the old log back beside the closed database. Its frames are intact, so SQLite could
  // replay them into whatever file takes that name next.
  fs::copy_file(box.root / "kept-wal", box.root / "data" / "zelvora_pos_offline_v2.db-wal",
                fs::copy_options::overwrite_existing);

  auto restored = restore_offline_backup(box.app, info->file_path);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_FALSE(fs::exists(box.data / "zelvora_pos_offline_v2.db-wal"));
  // 2 is the archive's count. The safety copy has 32, the 2 rows plus the 30 from the log.
  EXPECT_EQ(count_notes(box.db()), 2);
  EXPECT_EQ(integrity(box.db()), "ok");
  EXPECT_EQ(count_notes(restored->safety_backup_path), 32);
}

TEST(RestoreBackup, ReadsDatabaseEntriesOfEveryMethodInAnyOrder) {
  // A new sandbox per method starts with one live row, so a count of 9 can only come from the
  // archive. The manifest comes first here, and the unrelated entry between the two must be passed
  // over.
  for (const Method method : {Method::zstd, Method::bzip2, Method::deflate, Method::stored}) {
    Sandbox box;
    add_notes(open_notes(box.db()).get(), 1, "live");
    const fs::path archive =
        write_archive(box, {{"manifest.json", bytes_of(manifest_text()), Method::deflate},
                            {"notes.txt", bytes_of("ignored"), Method::stored},
                            {"database.db", notes_database(box, 9), method}});
    auto restored = restore_offline_backup(box.app, archive);
    ASSERT_TRUE(restored.ok()) << static_cast<int>(method) << ": " << restored.error();
    EXPECT_EQ(count_notes(box.db()), 9) << static_cast<int>(method);
  }
}

// One archive that must be refused, with the exact failure text or, when `prefix` is set, its
// beginning.
struct Refusal {
  const char* what;
  std::vector<ZipItem> items;
  std::string text;
  bool prefix = false;  // the text is followed by a cause
};

TEST(RestoreBackup, RefusesArchivesItCannotTrustWithoutTouchingTheLiveDatabase) {
  Sandbox probe;
  const Bytes db = notes_database(probe, 5);
  Bytes damaged = db;
  // The first 100 bytes, SQLite's file header, stay whole, so the file still looks like a database
  // and is refused for its pages. Values wrap to a byte: at 100, 700 becomes 188.
  for (std::size_t i = 100; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(i * 7);
  const auto with_manifest = [&](const std::string& manifest, const Bytes& database) {
    return std::vector<ZipItem>{{"database.db", database}, {"manifest.json", bytes_of(manifest)}};
  };
  // Version 0 parses and is refused by its value, while 1.5, 1.0 and -1 already fail as manifest
  // syntax or type. The oversized manifest is valid JSON followed by 1,048,576 spaces, so its
  // length is the sole reason to refuse it. A manifest under a method that cannot be decoded is
  // reported as absent.
  const std::vector<Refusal> cases = {
      {"app in other case", with_manifest(manifest_text("zelvora pos"), db),
       "النسخة ليست خاصة بـ ZELVORA POS"},
      {"edition", with_manifest(manifest_text("ZELVORA POS", "Offline"), db),
       "النسخة ليست خاصة بإصدار Offline"},
      {"version 0", with_manifest(manifest_text("ZELVORA POS", "offline", "0"), db),
       "إصدار النسخة الاحتياطية غير صحيح"},
      {"version 1.5", with_manifest(manifest_text("ZELVORA POS", "offline", "1.5"), db),
       "manifest غير صالح: ", true},
      {"version 1.0", with_manifest(manifest_text("ZELVORA POS", "offline", "1.0"), db),
       "manifest غير صالح: ", true},
      {"version -1", with_manifest(manifest_text("ZELVORA POS", "offline", "-1"), db),
       "manifest غير صالح: ", true},
      {"twice",
       with_manifest(
           R"({"app":"ZELVORA POS","app":"ZELVORA POS","edition":"offline","version":1,"database":"zelvora_pos_offline_v2.db"})",
           db),
       "manifest غير صالح: ", true},
      {"not json", with_manifest("not json", db), "manifest غير صالح: ", true},
      {"database name", with_manifest(manifest_text("ZELVORA POS", "offline", "1", "other.db"), db),
       "قاعدة البيانات داخل النسخة غير متوافقة"},
      {"not sqlite", with_manifest(manifest_text(), bytes_of("plain text, long enough to read")),
       "الملف ليس قاعدة بيانات SQLite صحيحة"},
      {"damaged pages", with_manifest(manifest_text(), damaged),
       "ملف قاعدة البيانات غير صالح: ", true},
      {"manifest over 1 MiB", with_manifest(manifest_text() + std::string(1 << 20, ' '), db),
       "تعذر قراءة manifest: ", true},
      {"no manifest", {{"database.db", db}}, "manifest.json غير موجود"},
      {"undecodable manifest",
       {{"database.db", db}, {"manifest.json", bytes_of(manifest_text()), Method::implode}},
       "manifest.json غير موجود"},
      {"no database",
       {{"manifest.json", bytes_of(manifest_text())}},
       "database.db غير موجود داخل النسخة"},
  };
  for (const Refusal& c : cases) {
    Sandbox box;
    add_notes(open_notes(box.db()).get(), 1, "live");
    auto restored = restore_offline_backup(box.app, write_archive(box, c.items));
    ASSERT_FALSE(restored.ok()) << c.what;
    if (c.prefix) {
      EXPECT_EQ(restored.error().rfind(c.text, 0), 0u) << c.what << ": " << restored.error();
      // A text marked as a prefix must be followed by something, so an empty cause fails.
      EXPECT_GT(restored.error().size(), c.text.size()) << c.what;
    } else {
      EXPECT_EQ(restored.error(), c.text) << c.what;
    }
    EXPECT_EQ(count_notes(box.db()), 1) << c.what;
    // No backups folder may exist: the refusal has to come before a safety copy is begun.
    EXPECT_FALSE(fs::exists(box.data / "backups")) << c.what;
    EXPECT_FALSE(fs::exists(box.data / "zelvora_pos_restore_temp.db")) << c.what;
  }
}

// Writes beyond `bytes` fail (EFBIG) for as long as it lives: an entry that is written in full
// shows as that failure instead of the refusal a restore must give first.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    // Just the soft limit is lowered. The hard limit stays, which is what allows the destructor to
    // raise the soft one again.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // By default this signal ends the process. Ignored, it lets the oversized write return an
    // error that the restore can report.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  // Both settings belong to the whole process, so they are put back for the tests that follow.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(RestoreBackup, StopsAHostileEntryAtItsFirstWrongBytes) {
  Sandbox probe;
  Bytes padded = notes_database(probe, 1);
  // Adds 8,388,608 zero bytes behind a real database, so the first bytes look right and it is the
  // length that gives the entry away.
  padded.resize(padded.size() + (8 << 20), 0);
  const Bytes zeros(64 << 20, 0);
  struct Case {
    const char* what;
    ZipItem database;
    std::string text;
  };
  // The first entry must stop at its declared 1,000 bytes. The second declares its size truthfully
  // but does not begin like a SQLite file, so it must be refused from its start.
  const std::vector<Case> cases = {
      {"declares 1,000 bytes and holds 8 MiB", {"database.db", padded, Method::deflate, 1000u},
       "تعذر استخراج قاعدة البيانات: the entry holds more bytes than the archive declares"},
      {"64 MiB of zeros", {"database.db", zeros, Method::deflate}, "الملف ليس قاعدة بيانات SQLite صحيحة"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    add_notes(open_notes(box.db()).get(), 1, "live");
    const fs::path archive = write_archive(box, {c.database, {"manifest.json", bytes_of(manifest_text())}});
    // The limit of 1,048,576 bytes starts after the sandbox and archive are written and ends with
    // the iteration. Both entries unpack to more than that, so extracting one in full would give a
    // different failure text from the expected one.
    FileSizeLimit limit(1 << 20);
    auto restored = restore_offline_backup(box.app, archive);
    ASSERT_FALSE(restored.ok()) << c.what;
    EXPECT_EQ(restored.error(), c.text) << c.what;
    EXPECT_FALSE(fs::exists(box.data / "zelvora_pos_restore_temp.db")) << c.what;
    EXPECT_EQ(count_notes(box.db()), 1) << c.what;
  }
}

// The archive itself is valid, so the restore gets as far as its safety copy and fails there. This
// checks the clean-up of a late failure, unlike the refusals above.
TEST(RestoreBackup, ATemporaryFileNeverOutlivesAFailedRestore) {
  Sandbox box;
  add_notes(open_notes(box.db()).get(), 1, "live");
  const fs::path archive = write_archive(
      box, {{"database.db", notes_database(box, 2)}, {"manifest.json", bytes_of(manifest_text())}});
  // A regular file under this name makes it impossible to create the folder.
  write_file(box.data / "backups", bytes_of("a file where the safety folder goes"));
  auto restored = restore_offline_backup(box.app, archive);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().rfind("تعذر إنشاء مجلد نسخة الأمان: ", 0), 0u) << restored.error();
  EXPECT_FALSE(fs::exists(box.data / "zelvora_pos_restore_temp.db"));
  EXPECT_EQ(count_notes(box.db()), 1);
}

// SQLite cannot read this database, so a safety copy made through SQLite would fail or differ. The
// restore must still succeed and keep the damaged bytes unchanged.
TEST(RestoreBackup, KeepsADamagedLiveDatabaseByteForByte) {
  Sandbox box;
  add_notes(open_notes(box.db()).get(), 200, "a till whose pages went bad");
  // The header stays whole; what follows it on the first page (the schema's root) does not.
  Bytes damaged = read_file(box.db());
  for (std::size_t i = 100; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(i * 31);
  write_file(box.db(), damaged);
  // Any log is removed so that it cannot supply good pages in place of the damaged ones; remove()
  // accepts a missing file.
  fs::remove(box.data / "zelvora_pos_offline_v2.db-wal");
  fs::remove(box.data / "zelvora_pos_offline_v2.db-shm");
  const fs::path archive = write_archive(
      box, {{"database.db", notes_database(box, 3)}, {"manifest.json", bytes_of(manifest_text())}});

  auto restored = restore_offline_backup(box.app, archive);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(count_notes(box.db()), 3);
  EXPECT_EQ(read_file(restored->safety_backup_path), damaged);
}

TEST(RestoreBackup, RemovesWhatAKilledBackupOrRestoreLeftBehind) {
  Sandbox box;
  add_notes(open_notes(box.db()).get(), 2, "live");
  const fs::path archives = box.downloads / "ZELVORA POS Backups";
  fs::create_directories(archives);
  fs::create_directories(box.data / "backups");
  // Leftovers in three places: the safety folder, the archive folder and the data folder itself.
  // Partial files have a leading dot and end in ".partial-" and six characters; the restore's
  // temporary file has a fixed name.
  const std::vector<fs::path> stale = {box.data / "backups" / ".before-restore_2025-01-01_10-00-00.db.partial-Ab12Cd",
                                       archives / ".zelvora-pos-offline_x.zip.partial-Ef34Gh",
                                       archives / ".database.db.partial-Ij56Kl",
                                       box.data / "zelvora_pos_restore_temp.db"};
  for (const fs::path& file : stale) write_file(file, Bytes(4096, 1));
  // One still being written by a live backup elsewhere: it holds its lock.
  const fs::path live_partial = archives / ".other.zip.partial-Mn78Op";
  write_file(live_partial, Bytes(10, 1));
  // A flock belongs to the open file, not to the process, so this descriptor can stand for another
  // running backup even though the test runs in the same process.
  const int held = ::open(live_partial.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  auto info = create_offline_backup(box.app, "after-a-kill", manifest_text());
  ASSERT_TRUE(info.ok()) << info.error();
  // A single backup clears all four leftovers, the restore's temporary file included, and spares
  // the locked one.
  for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(live_partial));
  ::close(held);

  // Just the safety folder's leftover is made again, to show that a restore clears that folder
  // too.
  write_file(stale[0], Bytes(4096, 1));
  auto restored = restore_offline_backup(box.app, info->file_path);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_FALSE(fs::exists(stale[0]));
}

TEST(RestoreBackup, RefusesWhatIsNoArchive) {
  Sandbox box;
  // A missing file, a folder and a blank path share one answer. An existing file that is no ZIP
  // gets another, checked below with its cause left open.
  for (const std::string& path : std::vector<std::string>{(box.root / "missing.zip").string(),
                                                          box.root.string(), std::string("  ")}) {
    EXPECT_EQ(restore_offline_backup(box.app, path).error(), "ملف النسخة الاحتياطية غير موجود")
        << path;
  }
  write_file(box.root / "text.zip", bytes_of("not a zip"));
  EXPECT_EQ(restore_offline_backup(box.app, (box.root / "text.zip").string())
                .error()
                .rfind("ملف ZIP غير صالح: ", 0),
            0u);
}

// The manifest says version 2 and the data folder has no database. The restore succeeds, and the
// answer still names a path in the backups folder although no safety copy exists there.
TEST(RestoreBackup, AcceptsLaterVersionsAndRestoresWithoutALiveDatabase) {
  Sandbox box;
  const fs::path archive = write_archive(
      box, {{"database.db", notes_database(box, 4)},
            {"manifest.json", bytes_of(manifest_text("ZELVORA POS", "offline", "2"))}});
  auto restored = restore_offline_backup(box.app, archive);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(count_notes(box.db()), 4);
  EXPECT_FALSE(fs::exists(restored->safety_backup_path));
  EXPECT_EQ(fs::path(restored->safety_backup_path).parent_path(), box.data / "backups");
}

TEST(RestoreBackup, RefusesWhileThisProcessStillHasTheDatabaseOpen) {
  Sandbox box;
  // This connection stays open to the end of the test. The backup must work beside it, while the
  // restore must refuse to replace a file that is in use.
  const Db page = open_notes(box.db());
  add_notes(page.get(), 2, "live");
  auto info = create_offline_backup(box.app, "open", manifest_text());
  ASSERT_TRUE(info.ok()) << info.error();
  add_notes(page.get(), 1, "more");

  auto restored = restore_offline_backup(box.app, info->file_path);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(),
            "تعذر استبدال قاعدة البيانات: قاعدة البيانات ما زالت مفتوحة، أغلقها قبل الاستعادة");
  EXPECT_FALSE(fs::exists(box.data / "zelvora_pos_restore_temp.db"));
  // The 2 rows and the later 1 are still there. A replaced database would show the archive's 2.
  EXPECT_EQ(count_notes(box.db()), 3);
}

}  // namespace
