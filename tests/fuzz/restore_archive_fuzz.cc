// A restore of any file as the backup archive, into a scratch data folder made for the run. The
// restore either places a database or fails leaving the data folder as it found it (no
// temporary file, no database).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup/backup.hh"
#include "backup/backup_paths.hh"
#include "backup/manifest.hh"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zelvora-fuzz-restore-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const fs::path folder = scratch.root / "data";
  const fs::path archive = scratch.root / "backup.zip";
  fs::remove_all(folder);
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const zelvora::AppHandle app{folder, nullptr};
  auto restored = zelvora::backup::restore_offline_backup(app, archive.string());
  const bool placed = fs::exists(folder / zelvora::backup::kDatabaseFileName);
  if (fs::exists(folder / zelvora::backup::kRestoreTempFileName)) std::abort();
  if (placed != static_cast<bool>(restored)) std::abort();
  return 0;
}
