// Text rules of the backup commands: the archive name, paths shown to the page, times.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::backup {

// The archive's file name from the page's `fileName`: trimmed, ".zip" appended unless the name
// already ends in it in any letter case. Nothing when the trimmed name is empty or holds "/",
// "\", ".." or a control character (such a name could leave the folder or hide in a listing).
std::optional<std::string> archive_file_name(std::string_view file_name);

// `path` as valid UTF-8 for the page: byte sequences that are not UTF-8 become U+FFFD.
std::string display_path(const std::filesystem::path& path);

// `when` in UTC as RFC 3339 with "+00:00" and 0, 3, 6 or 9 fraction digits as the time needs.
std::string rfc3339_utc(std::chrono::system_clock::time_point when);

// `when` in local time as YYYY-MM-DD_HH-MM-SS.
std::string local_stamp(std::chrono::system_clock::time_point when);

}  // namespace zelvora::backup
