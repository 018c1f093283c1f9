// The per-user data folder: $ZELVORA_DATA_DIR when set, else $XDG_DATA_HOME/IDENTIFIER, else
// ~/.local/share/IDENTIFIER.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zelvora::shell {

struct FolderEnvironment {
  std::optional<std::string_view> data_dir_override;  // ZELVORA_DATA_DIR
  std::optional<std::string_view> xdg_data_home;      // XDG_DATA_HOME
  std::optional<std::string_view> home;               // HOME
};

std::filesystem::path data_folder(const FolderEnvironment& env, std::string_view identifier);

// The same from the process environment.
std::filesystem::path data_folder(std::string_view identifier);

// Creates `folder` (with its parents) and keeps it to its owner: the folder and every folder
// below it 0700 at most, every file in them 0600 at most (the database holds the PIN hashes).
// Links are not followed. What cannot be changed is left as it is.
void prepare_data_folder(const std::filesystem::path& folder);

}  // namespace zelvora::shell
