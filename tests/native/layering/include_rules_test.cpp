// The layering of the native tree, read from its #include lines: each platform library is
// reached through the few files that wrap it, and src/lib includes nothing above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Scans the source tree once for #include lines and holds the result against two kinds of rule.
// all_includes walks the folders and passes each text line to included_header; includes() keeps
// the list, so both tests share one scan. The first test sorts the files that include a platform
// header into owners and strangers, the second looks only at files under src/lib/. Both also
// demand at least one proper match, so a scan that found nothing cannot pass.
const fs::path kRoot = ZELVORA_SOURCE_DIR;

struct Include {
  std::string file;    // relative to the source root
  std::string header;  // as written between <> or ""
};

// The header named by an #include line, or nothing.
std::optional<std::string> included_header(std::string_view line) {
  // Captures line by reference, so each call moves the same view forward. Blanks may stand before
  // the #, after it and before the header: "  # include <gst/gst.h>" gives gst/gst.h.
  auto skip_blanks = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skip_blanks();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  skip_blanks();
  // Also turns away #include_next, whose rest begins with an underscore here, and an include that
  // names a macro.
  if (line.empty() || (line.front() != '<' && line.front() != '"')) return std::nullopt;
  const char close = line.front() == '<' ? '>' : '"';
  line.remove_prefix(1);
  const auto end = line.find(close);
  if (end == std::string_view::npos) return std::nullopt;
  // Copied, because the view points into the caller's line buffer, which the next getline
  // overwrites.
  return std::string(line.substr(0, end));
}

// Every #include of the C and C++ files under the folders that hold native code.
std::vector<Include> all_includes() {
  static const std::set<std::string> extensions{".c", ".cc", ".cpp", ".h", ".hh", ".hpp"};
  std::vector<Include> found;
  for (const char* top : {"src", "sip_bridge", "config", "tools", "tests", "bench"}) {
    // The directory iterator throws on a folder that does not exist, so a missing one is passed
    // over first.
    if (!fs::exists(kRoot / top)) continue;
    for (auto it = fs::recursive_directory_iterator(kRoot / top);
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "node_modules") {
        // The continue alone would skip just this entry; this call keeps the iterator from
        // descending into it.
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file() || !extensions.contains(it->path().extension().string())) continue;
      std::ifstream in(it->path());
      std::string text;
      while (std::getline(in, text)) {
        if (auto header = included_header(text)) {
          // Relative and with forward slashes, the form in which the owners and "src/lib/" are
          // written.
          found.push_back({fs::relative(it->path(), kRoot).generic_string(), std::move(*header)});
        }
      }
    }
  }
  return found;
}

// The scan runs on the first call; the reference stays valid for later callers.
const std::vector<Include>& includes() {
  static const std::vector<Include> cached = all_includes();
  return cached;
}

struct PlatformRule {
  std::string library;
  std::vector<std::string> header_prefixes;  // a header belongs to the library when it starts so
  std::vector<std::string> owners;           // files, or folders ending in "/", that may include it
};

const std::vector<PlatformRule> kPlatformRules = {
    {"GTK/WebKit",
     {"gtk/", "gdk/", "gdk-pixbuf/", "webkit2/", "webkit/", "jsc/", "JavaScriptCore/"},
     {"src/shell/window/", "tools/app_icon.cc", "bench/floors/bare_window.cc"}},
    {"CUPS", {"cups/"}, {"src/printing/cups_spooler.cc", "tests/native/printing/private_cups.cc"}},
    {"termios",
     {"termios.h", "sys/termios.h", "asm/termbits.h", "asm/termios.h"},
     {"src/terminal/serial_port_termios.cc", "tests/native/terminal/pseudo_terminal.cc"}},
    {"udev", {"libudev.h"}, {"src/terminal/system_ports_udev.cc"}},
    {"libarchive", {"archive.h", "archive_entry.h"}, {"src/backup/zip_archive.cc"}},
    {"GStreamer", {"gst/"}, {"sip_bridge/call_media_gst.cc"}},
    {"sofia-sip", {"sofia-sip/"}, {"sip_bridge/stack_sofia.cc", "sip_bridge/stack_log.cc"}},
    {"libcurl", {"curl/"}, {"src/shell/plugins/http_transfer.cc"}},
};

// Matches from the start of the header as written, which is why "termios.h" and "sys/termios.h"
// need separate entries.
bool belongs(const PlatformRule& rule, const std::string& header) {
  return std::any_of(rule.header_prefixes.begin(), rule.header_prefixes.end(),
                     [&](const std::string& prefix) { return header.starts_with(prefix); });
}

// An owner ending in a slash covers everything below that folder; any other must equal the whole
// path.
bool owned(const PlatformRule& rule, const std::string& file) {
  return std::any_of(rule.owners.begin(), rule.owners.end(), [&](const std::string& owner) {
    return owner.ends_with('/') ? file.starts_with(owner) : file == owner;
  });
}

TEST(IncludeRules, EachPlatformLibraryIsIncludedOnlyByItsOwnFiles) {
  for (const auto& rule : kPlatformRules) {
    std::set<std::string> strangers, users;
    for (const auto& include : includes()) {
      if (!belongs(rule, include.header)) continue;
      (owned(rule, include.file) ? users : strangers)
          .insert(include.file + " includes " + include.header);
    }
    std::string listed;
    for (const auto& s : strangers) listed += "\n  " + s;
    EXPECT_TRUE(strangers.empty()) << rule.library << " reached outside its own files:" << listed;
    // A rule nobody follows any more (a file renamed, a scan that finds nothing) says so.
    EXPECT_FALSE(users.empty()) << rule.library << ": none of its own files includes it";
  }
}

TEST(IncludeRules, CoreLibraryIncludesNothingAboveIt) {
  std::set<std::string> upward;
  std::size_t own = 0;
  for (const auto& include : includes()) {
    if (!include.file.starts_with("src/lib/")) continue;
    // Counts as the project's own only if written with a folder and present under src, so <string>
    // and system headers drop out.
    const bool project_header =
        include.header.find('/') != std::string::npos && fs::exists(kRoot / "src" / include.header);
    if (!project_header) continue;
    if (include.header.starts_with("lib/")) {
      ++own;
    } else {
      upward.insert(include.file + " includes " + include.header);
    }
  }
  std::string listed;
  for (const auto& s : upward) listed += "\n  " + s;
  EXPECT_TRUE(upward.empty()) << "src/lib reaches up into the modules that build on it:" << listed;
  EXPECT_GT(own, 0u);
}

}  // namespace
