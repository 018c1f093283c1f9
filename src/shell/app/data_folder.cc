/*
 * Chooses the per-user data folder and restricts access to it. The environment is read in one
 * overload and the choice made in the other, which depends only on its arguments. Preparing the
 * folder reports no errors to its caller.
 */
#include "shell/app/data_folder.hh"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvora::shell {

namespace {

// A variable set to an empty text counts as unset.
std::optional<std::string_view> non_empty(const char* value) {
  if (!value || !*value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::filesystem::path data_folder(const FolderEnvironment& env, std::string_view identifier) {
  // The override is the whole path: the identifier is not appended to it.
  if (env.data_dir_override && !env.data_dir_override->empty()) return *env.data_dir_override;
  // XDG: a relative XDG_DATA_HOME is invalid and ignored.
  if (env.xdg_data_home && env.xdg_data_home->starts_with('/')) {
    return std::filesystem::path(*env.xdg_data_home) / identifier;
  }
  std::filesystem::path home = env.home ? std::filesystem::path(*env.home) : std::filesystem::path("/");
  return home / ".local" / "share" / identifier;
}

void prepare_data_folder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const auto others = fs::perms::group_all | fs::perms::others_all;
  auto tighten = [&](const fs::path& path, fs::file_status status) {
    // Only group and other bits are taken away; the owner's stay as they are. 0755 becomes 0700,
    // 0644 becomes 0600, and 0600 needs no change.
    if ((status.permissions() & others) == fs::perms::none) return;
    std::error_code refused;
    fs::permissions(path, others, fs::perm_options::remove | fs::perm_options::nofollow, refused);
  };
  const fs::file_status own = fs::symlink_status(folder, ignored);
  // symlink_status does not follow links, so a folder that is itself a link ends here, untouched.
  if (!fs::is_directory(own)) return;
  tighten(folder, own);
  std::error_code walk;
  for (fs::recursive_directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk)) {
    const fs::file_status status = it->symlink_status(ignored);
    if (fs::is_regular_file(status) || fs::is_directory(status)) tighten(it->path(), status);
  }
}

std::filesystem::path data_folder(std::string_view identifier) {
  FolderEnvironment env{non_empty(std::getenv("ZELVORA_DATA_DIR")),
                        non_empty(std::getenv("XDG_DATA_HOME")), non_empty(std::getenv("HOME"))};
  if (!env.home) {
    // The view points into storage that a later getpwuid call may overwrite; it is used up before
    // this function returns.
    if (const passwd* entry = getpwuid(getuid())) env.home = non_empty(entry->pw_dir);
  }
  return data_folder(env, identifier);
}

}  // namespace zelvora::shell
