// restore_offline_backup: the database of a backup archive in place of the live one.
//
// Texts, by the first failing step:
//   "ملف النسخة الاحتياطية غير موجود"                 the path is no regular file
//   "تعذر فتح ملف النسخة: " + cause
//   "ملف ZIP غير صالح: " + cause
//   "manifest.json غير موجود"                         missing, encrypted or undecodable entry
//   "تعذر قراءة manifest: " + cause                   read error, CRC, over 1 MiB, not UTF-8
//   "manifest غير صالح: " + cause                     (parse_manifest)
//   "النسخة ليست خاصة بـ ZELVORA POS"
//   "النسخة ليست خاصة بإصدار Offline"
//   "إصدار النسخة الاحتياطية غير صحيح"                version 0
//   "قاعدة البيانات داخل النسخة غير متوافقة"
//   "تعذر تحديد مجلد بيانات التطبيق: " + cause
//   "تعذر تجهيز مجلد البيانات: " + cause
//   kDatabaseStillOpen                                 this process still has the database open
//   "database.db غير موجود داخل النسخة"
//   "تعذر تجهيز ملف الاستعادة: " + cause
//   "تعذر استخراج قاعدة البيانات: " + cause           also too little free space, or more
//                                                     bytes than the entry declares
//   "الملف ليس قاعدة بيانات SQLite صحيحة"            the entry's first bytes (checked first)
//   the header check's texts; "ملف قاعدة البيانات غير صالح: " + the quick check's finding
//   "تعذر إنشاء مجلد نسخة الأمان: " + cause
//   "تعذر إنشاء نسخة أمان قبل الاستعادة: " + cause
//   "تعذر استبدال قاعدة البيانات: " + cause
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <chrono>
#include <system_error>

#include "backup/backup.hh"
#include "backup/backup_paths.hh"
#include "backup/backup_text.hh"
#include "backup/file_ops.hh"
#include "backup/manifest.hh"
#include "backup/sqlite_file.hh"
#include "backup/zip_archive.hh"
#include "lib/unicode_text.hh"

namespace zelvora::backup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseStillOpen =
    "تعذر استبدال قاعدة البيانات: قاعدة البيانات ما زالت مفتوحة، أغلقها قبل الاستعادة";

// A manifest is a few hundred bytes; anything far larger is not one of ours.
constexpr std::size_t kManifestCap = 1 << 20;

// The files SQLite keeps beside a database. A log or journal left beside a replaced file would
// be replayed into it on the next open, so they go before the new file takes its place.
constexpr std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& path, const char* suffix) {
  return fs::path(path.native() + suffix);
}

Result<std::string> read_manifest_text(ZipEntryReader& entry) {
  if (entry.size() && *entry.size() > kManifestCap) {
    return fail("manifest.json is larger than 1 MiB");
  }
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    Result<std::size_t> n = entry.read(buffer, sizeof buffer);
    if (!n) return fail(n.error());
    if (*n == 0) break;
    if (text.size() + *n > kManifestCap) return fail("manifest.json is larger than 1 MiB");
    text.append(buffer, *n);
  }
  if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
  return text;
}

Result<BackupManifest> read_manifest(const ZipReader& zip) {
  std::optional<ZipEntryReader> entry = zip.open_entry("manifest.json");
  if (!entry) return fail("manifest.json غير موجود");
  Result<std::string> text = read_manifest_text(*entry);
  if (!text) return fail("تعذر قراءة manifest: " + text.error());
  Result<BackupManifest> manifest = parse_manifest(*text);
  if (!manifest) return fail("manifest غير صالح: " + manifest.error());
  if (manifest->app != kAppName) return fail("النسخة ليست خاصة بـ ZELVORA POS");
  if (manifest->edition != kEdition) return fail("النسخة ليست خاصة بإصدار Offline");
  if (manifest->version == 0) return fail("إصدار النسخة الاحتياطية غير صحيح");
  if (manifest->database != kDatabaseFileName) {
    return fail("قاعدة البيانات داخل النسخة غير متوافقة");
  }
  return manifest;
}

// The restore's temporary file in the data folder, locked while this restore uses it (so a
// backup running meanwhile leaves it alone) and removed whenever the restore does not end with
// it in the live database's place.
class RestoreTemp {
 public:
  explicit RestoreTemp(fs::path path) : path_(std::move(path)) {}
  ~RestoreTemp() {
    if (!placed_) (void)remove_if_present(path_);
  }
  RestoreTemp(const RestoreTemp&) = delete;
  RestoreTemp& operator=(const RestoreTemp&) = delete;

  // Creates the file, replacing one of that name. Fails with the cause.
  Result<Unit> create() {
    fd_ = Fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_.valid()) return fail(os_error(errno));
    ::fchmod(fd_.get(), 0600);  // an old file of that name keeps its mode otherwise
    lock_file(fd_.get());
    return Unit{};
  }
  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }
  void placed() { placed_ = true; }

 private:
  fs::path path_;
  Fd fd_;
  bool placed_ = false;
};

// Copies the entry into `out`, flushed to disk, and stops as soon as what comes out cannot be
// what the archive promises: more bytes than the entry declares, more than the disk has room for,
// or a start that is no SQLite header. Fails with the full text.
Result<Unit> extract_to(ZipEntryReader& entry, int out, std::optional<std::uint64_t> room) {
  const std::optional<std::uint64_t> declared = entry.size();
  std::uint64_t written = 0;
  std::string start;
  Result<Unit> copied = copy_chunks(
      [&entry](char* buffer, std::size_t capacity) { return entry.read(buffer, capacity); },
      [&](const char* data, std::size_t size) -> Result<Unit> {
        written += size;
        if (declared && written > *declared) {
          return fail("تعذر استخراج قاعدة البيانات: the entry holds more bytes than the archive declares");
        }
        if (room && written > *room) return fail("تعذر استخراج قاعدة البيانات: " + os_error(ENOSPC));
        if (start.size() < kSqliteHeader.size()) {
          start.append(data, std::min(size, kSqliteHeader.size() - start.size()));
          if (start.size() == kSqliteHeader.size() && start != kSqliteHeader) return fail(kNotSqlite);
        }
        Result<Unit> w = write_all(out, data, size);
        if (!w) return fail("تعذر استخراج قاعدة البيانات: " + w.error());
        return Unit{};
      });
  if (!copied) {
    const std::string& text = copied.error();
    // The reader's own failures come without our prefix.
    if (text == kNotSqlite || text.starts_with("تعذر استخراج قاعدة البيانات: ")) return copied;
    return fail("تعذر استخراج قاعدة البيانات: " + text);
  }
  if (::fsync(out) != 0) return fail("تعذر استخراج قاعدة البيانات: " + os_error(errno));
  return Unit{};
}

// Extracts "database.db" into the temporary file and checks it. Failures carry their full texts.
Result<Unit> extract_database(const ZipReader& zip, RestoreTemp& temp) {
  std::optional<ZipEntryReader> entry = zip.open_entry("database.db");
  if (!entry) return fail("database.db غير موجود داخل النسخة");
  std::optional<std::uint64_t> room;
  if (Result<std::uint64_t> free = free_bytes(temp.path().parent_path())) room = *free;
  if (entry->size() && room && *room < *entry->size()) {
    return fail("تعذر استخراج قاعدة البيانات: " + os_error(ENOSPC));
  }
  if (Result<Unit> made = temp.create(); !made) return fail("تعذر تجهيز ملف الاستعادة: " + made.error());
  if (Result<Unit> copied = extract_to(*entry, temp.fd(), room); !copied) return copied;
  if (Result<Unit> header = check_sqlite_header(temp.path()); !header) return header;
  if (Result<Unit> checked = quick_check(temp.path()); !checked) {
    return fail("ملف قاعدة البيانات غير صالح: " + checked.error());
  }
  return Unit{};
}

// A standalone copy of the live database at `safety`, replacing a file of that name. A file that
// SQLite can read is copied as SQLite sees it (its log included); anything else, a file whose
// pages SQLite cannot read included, byte for byte: the copy exists to keep even a damaged
// database, and a damaged one is just what a restore is there to replace.
Result<Unit> make_safety_copy(const fs::path& live, const fs::path& safety) {
  if (check_sqlite_header(live)) {
    Result<TempFile> copy = TempFile::create_beside(safety);
    if (!copy) return fail(copy.error());
    if (snapshot_database(live, copy->path())) return copy->commit(safety);
  }
  Result<TempFile> copy = TempFile::create_beside(safety);
  if (!copy) return fail(copy.error());
  Result<Fd> in = open_for_reading(live);
  if (!in) return fail(in.error());
  if (Result<Unit> r = copy_stream(in->get(), copy->fd().get()); !r) return r;
  return copy->commit(safety);
}

bool database_open_here(const fs::path& live) {
  if (open_in_this_process(live)) return true;
  for (const char* suffix : kCompanionSuffixes) {
    if (open_in_this_process(with_suffix(live, suffix))) return true;
  }
  return false;
}

Result<Unit> replace_database(const fs::path& temp, const fs::path& live) {
  for (const char* suffix : kCompanionSuffixes) {
    if (Result<Unit> gone = remove_if_present(with_suffix(live, suffix)); !gone) return gone;
  }
  if (::rename(temp.c_str(), live.c_str()) != 0) return fail(os_error(errno));
  sync_parent(live);
  return Unit{};
}

}  // namespace

Result<RestoreResult> restore_offline_backup(const AppHandle& app, const std::string& backup_path) {
  const fs::path archive_path(trim_unicode_whitespace(backup_path));
  struct stat info {};
  if (archive_path.empty() || ::stat(archive_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail("ملف النسخة الاحتياطية غير موجود");
  }
  Result<Fd> archive_file = open_for_reading(archive_path);
  if (!archive_file) return fail("تعذر فتح ملف النسخة: " + archive_file.error());
  const ZipReader zip(archive_file->get());
  if (Result<Unit> checked = zip.check(); !checked)
    return fail("ملف ZIP غير صالح: " + checked.error());
  if (Result<BackupManifest> manifest = read_manifest(zip); !manifest) {
    return fail(manifest.error());
  }

  Result<fs::path> folder = data_folder(app);
  if (!folder) return fail("تعذر تحديد مجلد بيانات التطبيق: " + folder.error());
  if (Result<Unit> made = create_folders(*folder); !made) {
    return fail("تعذر تجهيز مجلد البيانات: " + made.error());
  }
  Result<fs::path> live = offline_db_path(app);
  if (!live) return fail(live.error());
  if (database_open_here(*live)) return fail(kDatabaseStillOpen);

  RestoreTemp temp(*folder / kRestoreTempFileName);
  (void)remove_if_present(temp.path());
  if (Result<Unit> extracted = extract_database(zip, temp); !extracted) {
    return fail(extracted.error());
  }

  const std::string stamp = local_stamp(std::chrono::system_clock::now());
  const fs::path safety_folder = *folder / kFallbackFolderName;
  if (Result<Unit> made = create_folders(safety_folder); !made) {
    return fail("تعذر إنشاء مجلد نسخة الأمان: " + made.error());
  }
  remove_stale_partials(safety_folder);
  const fs::path safety = safety_folder / ("before-restore_" + stamp + ".db");
  std::error_code error;
  if (fs::exists(*live, error)) {
    if (Result<Unit> kept = make_safety_copy(*live, safety); !kept) {
      return fail("تعذر إنشاء نسخة أمان قبل الاستعادة: " + kept.error());
    }
  }
  if (Result<Unit> replaced = replace_database(temp.path(), *live); !replaced) {
    return fail("تعذر استبدال قاعدة البيانات: " + replaced.error());
  }
  temp.placed();
  return RestoreResult{true, display_path(archive_path), display_path(safety)};
}

Json to_json(const RestoreResult& result) {
  Json out = Json::object();
  out["restored"] = result.restored;
  out["restored_from"] = result.restored_from;
  out["safety_backup_path"] = result.safety_backup_path;
  return out;
}

}  // namespace zelvora::backup
