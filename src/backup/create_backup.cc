// create_offline_backup: the database and the page's manifest into one ZIP archive.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "backup/backup.hh"
#include "backup/backup_paths.hh"
#include "backup/backup_text.hh"
#include "backup/file_ops.hh"
#include "backup/sqlite_file.hh"
#include "backup/zip_archive.hh"

namespace zelvora::backup {

namespace fs = std::filesystem;

namespace {

// Entries are written without ZIP64, so each must stay below 4 GiB.
constexpr std::uint64_t kMaxEntryBytes = 0xFFFFFFFFull;

Result<std::uint64_t> size_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(os_error(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

// What a backup or a restore killed midway left behind: half-written archives and snapshots in
// the backup folder, safety copies in the data folder's "backups", the restore's temporary file.
void remove_leftovers(const AppHandle& app, const fs::path& backup_folder) {
  remove_stale_partials(backup_folder);
  if (Result<fs::path> data = data_folder(app)) {
    remove_stale_partials(*data / kFallbackFolderName);
    remove_if_unlocked(*data / kRestoreTempFileName);
  }
}

// Streams the snapshot in `snapshot` into the entry just begun.
Result<Unit> copy_into(ZipWriter& zip, int snapshot) {
  return copy_chunks(
      [snapshot](char* buffer, std::size_t capacity) {
        return read_some(snapshot, buffer, capacity);
      },
      [&zip](const char* data, std::size_t size) { return zip.write(data, size); });
}

}  // namespace

Result<BackupInfo> create_offline_backup(const AppHandle& app, const std::string& file_name,
                                         const std::string& manifest_json) {
  Result<fs::path> db_path = offline_db_path(app);
  if (!db_path) return fail(db_path.error());
  std::error_code error;
  if (!fs::exists(*db_path, error) || error) return fail("قاعدة بيانات Offline غير موجودة");
  if (Result<Unit> header = check_sqlite_header(*db_path); !header) return fail(header.error());

  const std::optional<std::string> name = archive_file_name(file_name);
  if (!name) return fail("اسم ملف النسخة الاحتياطية غير صحيح");
  Result<fs::path> folder = backup_folder(app);
  if (!folder) return fail(folder.error());
  const fs::path archive_path = *folder / *name;
  remove_leftovers(app, *folder);

  Result<TempFile> archive_file = TempFile::create_beside(archive_path);
  if (!archive_file) return fail("تعذر إنشاء ملف النسخة: " + archive_file.error());

  // The live file may have committed pages still in its write-ahead log: archive what SQLite
  // itself reads in one transaction, not the raw file.
  Result<TempFile> snapshot = TempFile::create_beside(*folder / "database.db");
  if (!snapshot) return fail("تعذر قراءة قاعدة البيانات: " + snapshot.error());
  if (Result<Unit> copied = snapshot_database(*db_path, snapshot->path()); !copied) {
    return fail("تعذر قراءة قاعدة البيانات: " + copied.error());
  }
  Result<Fd> snapshot_in = open_for_reading(snapshot->path());
  if (!snapshot_in) return fail("تعذر قراءة قاعدة البيانات: " + snapshot_in.error());
  Result<std::uint64_t> snapshot_size = size_of(snapshot_in->get());
  if (!snapshot_size) return fail("تعذر قراءة قاعدة البيانات: " + snapshot_size.error());

  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  Result<ZipWriter> zip = ZipWriter::open(archive_file->fd().get());
  if (!zip) return fail("تعذر إضافة قاعدة البيانات إلى ZIP: " + zip.error());
  if (*snapshot_size > kMaxEntryBytes) {
    return fail(
        "تعذر نسخ قاعدة البيانات إلى ZIP: the database is 4 GiB or larger, beyond a ZIP entry "
        "without ZIP64");
  }
  if (Result<Unit> begun = zip->begin_entry("database.db", *snapshot_size, now); !begun) {
    return fail("تعذر إضافة قاعدة البيانات إلى ZIP: " + begun.error());
  }
  if (Result<Unit> copied = copy_into(*zip, snapshot_in->get()); !copied) {
    return fail("تعذر نسخ قاعدة البيانات إلى ZIP: " + copied.error());
  }
  if (Result<Unit> begun = zip->begin_entry("manifest.json", manifest_json.size(), now); !begun) {
    return fail("تعذر إضافة manifest إلى ZIP: " + begun.error());
  }
  if (Result<Unit> written = zip->write(manifest_json.data(), manifest_json.size()); !written) {
    return fail("تعذر كتابة manifest: " + written.error());
  }
  *snapshot_in = Fd();  // the database copy is read to its end
  if (Result<Unit> finished = zip->finish(); !finished) {
    return fail("تعذر إنهاء ملف ZIP: " + finished.error());
  }
  if (Result<Unit> placed = archive_file->commit(archive_path); !placed) {
    return fail("تعذر إنهاء ملف ZIP: " + placed.error());
  }

  struct stat info {};
  if (::stat(archive_path.c_str(), &info) != 0) {
    return fail("تعذر قراءة حجم النسخة: " + os_error(errno));
  }
  return BackupInfo{*name, display_path(archive_path),
                    rfc3339_utc(std::chrono::system_clock::now()),
                    static_cast<std::uint64_t>(info.st_size)};
}

Json to_json(const BackupInfo& info) {
  Json out = Json::object();
  out["file_name"] = info.file_name;
  out["file_path"] = info.file_path;
  out["created_at"] = info.created_at;
  out["size_bytes"] = info.size_bytes;
  return out;
}

}  // namespace zelvora::backup
