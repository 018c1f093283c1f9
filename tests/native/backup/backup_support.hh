// Test support for the backup commands: a private data folder and home per test, small SQLite
// databases, ZIP archives built byte by byte (any method, in any order) and a reader of the
// archive's own directory, so the tests check the bytes independently of the code under test.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_handle.hh"

namespace backup_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ZIP compression methods the tests write.
enum class Method : std::uint16_t { stored = 0, deflate = 8, bzip2 = 12, zstd = 93, implode = 6 };

struct ZipItem {
  std::string name;
  Bytes content;
  Method method = Method::deflate;
  std::optional<std::uint32_t> declared_size = std::nullopt;  // what the headers claim, when not the truth
};

// A ZIP archive holding `items` in order; `implode` entries carry the bytes as they are (a method
// no reader here decodes).
Bytes make_zip(const std::vector<ZipItem>& items);

// One entry as the archive's central directory describes it, with its content decoded.
struct ZipListing {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t unix_mode = 0;
  bool zip64 = false;
  Bytes content;
};
std::vector<ZipListing> list_zip(const fs::path& archive);

Bytes read_file(const fs::path& path);
void write_file(const fs::path& path, const Bytes& bytes);
Bytes bytes_of(const std::string& text);
std::string text_of(const Bytes& bytes);

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// Opens (creating) the database at `path` in WAL mode with the table notes(id, body).
Db open_notes(const fs::path& path);
void add_notes(sqlite3* db, int count, const std::string& body);
int count_notes(const fs::path& path);
std::string integrity(const fs::path& path);

// A fresh folder per test with a data folder, a home and a download folder named in the
// user-dirs file; HOME and XDG_CONFIG_HOME point into it for the test's duration.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  zelvora::AppHandle app;
  fs::path root;
  fs::path data;
  fs::path downloads;
  fs::path db() const { return data / "zelvora_pos_offline_v2.db"; }
  // Writes (or, with an empty value, removes) the user-dirs entry for the download folder.
  void set_download_entry(const std::string& value);
};

// The manifest as the page writes it, with `version` as written.
std::string manifest_text(const std::string& app = "ZELVORA POS",
                          const std::string& edition = "offline", const std::string& version = "1",
                          const std::string& database = "zelvora_pos_offline_v2.db");

}  // namespace backup_test
