#include "shell/app/data_folder.hh"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvora::shell {

namespace {

std::optional<std::string_view> non_empty(const char* value) {
  if (!value || !*value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::filesystem::path data_folder(const FolderEnvironment& env, std::string_view identifier) {
  if (env.data_dir_override && !env.data_dir_override->empty()) return *env.data_dir_override;
  // XDG: a relative XDG_DATA_HOME is invalid and ignored.
  if (env.xdg_data_home && env.xdg_data_home->starts_with('/')) {
    return std::filesystem::path(*env.xdg_data_home) / identifier;
  }
  std::filesystem::path home = env.home ? std::filesystem::path(*env.home) : std::filesystem::path("/");
  return home / ".local" / "share" / identifier;
}

std::filesystem::path data_folder(std::string_view identifier) {
  FolderEnvironment env{non_empty(std::getenv("ZELVORA_DATA_DIR")),
                        non_empty(std::getenv("XDG_DATA_HOME")), non_empty(std::getenv("HOME"))};
  if (!env.home) {
    if (const passwd* entry = getpwuid(getuid())) env.home = non_empty(entry->pw_dir);
  }
  return data_folder(env, identifier);
}

}  // namespace zelvora::shell
