/*
 * Works out the folders and the database path that backup and restore use, from the application
 * handle, the environment and the user's XDG folder settings. An archive folder is sought first
 * under the download folder named in user-dirs.dirs, then under the data folder. Nothing is
 * cached, so a changed setting takes effect on the next call.
 */
#include "backup/backup_paths.hh"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "backup/manifest.hh"

namespace zelvora::backup {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty count as the same, so callers need only one fallback.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The value of `XDG_DOWNLOAD_DIR="..."` on one line of user-dirs.dirs: a quoted path that is
// either absolute or starts with "$HOME/"; backslash escapes the next character.
std::optional<fs::path> parse_download_line(const std::string& line, const fs::path& home) {
  const std::string prefix = "XDG_DOWNLOAD_DIR=\"";
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  std::string value;
  bool closed = false;
  for (std::size_t i = start + prefix.size(); i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      // Taking the next character here keeps an escaped quote from ending the value: a\"b yields
      // a"b.
      value += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value += line[i];
    }
  }
  // A line cut off before its closing quote is dropped rather than read as a shorter path.
  if (!closed) return std::nullopt;
  if (value.rfind("$HOME", 0) == 0) {
    const std::string rest = value.substr(5);
    // "$HOME" alone (or "$HOME/") is how the file turns a folder off.
    if (rest.empty() || rest == "/") return std::nullopt;
    // The slash test rejects a longer variable name such as $HOMEWORK/x, which also begins with
    // the five characters matched above.
    if (rest[0] != '/' || home.empty()) return std::nullopt;
    // The leading slash must go, because joining an absolute path would discard home: /home/u and
    // "/Downloads" give /home/u/Downloads.
    return home / rest.substr(1);
  }
  if (value.empty() || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

}  // namespace

Result<fs::path> data_folder(const AppHandle& app) {
  if (app.data_dir.empty()) return fail("no per-user data folder is known");
  return app.data_dir;
}

Result<fs::path> offline_db_path(const AppHandle& app) {
  Result<fs::path> folder = data_folder(app);
  if (!folder) return fail("تعذر تحديد مجلد بيانات التطبيق: " + folder.error());
  return *folder / kDatabaseFileName;
}

std::optional<fs::path> download_folder() {
  const fs::path home = environment("HOME").value_or("");
  const std::optional<std::string> config = environment("XDG_CONFIG_HOME");
  const fs::path config_home = config ? fs::path(*config) : home / ".config";
  // With neither variable set, config_home is the relative ".config", which would otherwise be
  // looked up in the working directory.
  if (config_home.empty() || config_home.is_relative()) return std::nullopt;
  std::ifstream file(config_home / "user-dirs.dirs");
  std::optional<fs::path> found;
  for (std::string line; std::getline(file, line);) {
    // No break here: of several usable lines, the last one wins.
    if (auto path = parse_download_line(line, home)) found = std::move(path);
  }
  return found;
}

Result<Unit> create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(error.message());
  // Success means that a directory is really there, not merely that the creation call reported no
  // error.
  if (!fs::is_directory(folder, error))
    return fail(std::make_error_code(std::errc::not_a_directory).message());
  return Unit{};
}

Result<fs::path> backup_folder(const AppHandle& app) {
  if (const std::optional<fs::path> downloads = download_folder()) {
    const fs::path preferred = *downloads / kBackupFolderName;
    // A failure here is dropped on purpose and control falls to the data folder, so the error
    // texts below concern only the fallback.
    if (create_folders(preferred)) return preferred;
  }
  Result<fs::path> folder = data_folder(app);
  if (!folder) return fail("تعذر تحديد مجلد النسخ: " + folder.error());
  const fs::path fallback = *folder / kFallbackFolderName;
  if (Result<Unit> made = create_folders(fallback); !made) {
    return fail("تعذر إنشاء مجلد النسخ: " + made.error());
  }
  return fallback;
}

}  // namespace zelvora::backup
