/*
 * Tests the shell by calling its data folder and context functions directly, and by running the
 * built program and judging it by exit status and output. The folder tests pass environment values
 * in a struct or use a scratch tree under the temp folder. The program tests go through one helper
 * that merges stderr into the captured text, so error messages and loader traces can both be
 * searched.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/app/app_context.hh"
#include "shell/app/data_folder.hh"

namespace zelvora::shell {
namespace {

// An override is taken as it stands, while an XDG value gets the identifier appended. A relative
// XDG value or an empty override counts as unset, so {"", nullopt, "/home/u"} falls through to
// /home/u/.local/share/sa.zelvora.pos.
TEST(DataFolder, OverrideThenXdgThenHome) {
  struct Case {
    FolderEnvironment env;
    const char* folder;
  } cases[] = {
      {{"/tmp/d", "/x", "/home/u"}, "/tmp/d"},
      {{std::nullopt, "/x", "/home/u"}, "/x/sa.zelvora.pos"},
      {{std::nullopt, "relative", "/home/u"}, "/home/u/.local/share/sa.zelvora.pos"},
      {{std::nullopt, std::nullopt, "/home/u"}, "/home/u/.local/share/sa.zelvora.pos"},
      {{"", std::nullopt, "/home/u"}, "/home/u/.local/share/sa.zelvora.pos"},
  };
  for (const auto& c : cases) EXPECT_EQ(data_folder(c.env, "sa.zelvora.pos"), c.folder);
}

TEST(DataFolder, IsKeptToItsOwner) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zelvora-folder-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path data = root / "data";
  fs::create_directories(data / "backups");
  std::ofstream(data / "zelvora_pos_offline_v2.db") << "x";
  std::ofstream(data / "backups" / "before-restore_1.db") << "x";
  std::ofstream(root / "elsewhere.txt") << "x";
  // The link leads out of the data folder. Changing modes through it would turn the target's 0644
  // into 0600.
  fs::create_symlink(root / "elsewhere.txt", data / "link");
  // Modes are set by hand because those from creation depend on the umask; they must start wider
  // than 0700 and 0600 to show a change.
  for (const fs::path& path : {data, data / "backups"}) fs::permissions(path, fs::perms(0755));
  for (const fs::path& path : {data / "zelvora_pos_offline_v2.db", data / "backups" / "before-restore_1.db",
                               root / "elsewhere.txt"}) {
    fs::permissions(path, fs::perms(0644));
  }
  prepare_data_folder(data);
  // Neither "fresh" nor "data" exists yet, so the parent has to be created too.
  prepare_data_folder(root / "fresh" / "data");
  auto mode = [](const fs::path& path) { return static_cast<int>(fs::status(path).permissions()); };
  EXPECT_EQ(mode(data), 0700);
  EXPECT_EQ(mode(data / "backups"), 0700);
  EXPECT_EQ(mode(data / "zelvora_pos_offline_v2.db"), 0600);
  EXPECT_EQ(mode(data / "backups" / "before-restore_1.db"), 0600);
  EXPECT_EQ(mode(root / "elsewhere.txt"), 0644) << "a link is not followed";
  EXPECT_EQ(mode(root / "fresh" / "data"), 0700);
  fs::remove_all(root);
}

TEST(Context, BuiltOnItsOwnThreadWithIdentityWindowAndFiles) {
  auto context = build_context_on_thread();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->identity.product_name, "ZELVORA POS");
  EXPECT_EQ(context->identity.version, "0.1.0");
  EXPECT_EQ(context->identity.identifier, "sa.zelvora.pos");
  EXPECT_EQ(context->identity.package_name, "zelvora-pos");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.title, "ZELVORA POS");
  EXPECT_EQ(context->window.width, 800);
  EXPECT_EQ(context->window.height, 600);
  EXPECT_FALSE(context->assets.empty());
  EXPECT_EQ(context->capability.size(), 113u);
}

struct Run {
  int status;
  std::string output;
};

Run run_binary(const std::string& command) {
  Run run{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> chunk;
  while (std::fgets(chunk.data(), chunk.size(), pipe)) run.output += chunk.data();
  int raw = pclose(pipe);
  // A child killed by a signal gives -1, as does a pipe that did not open, so neither can pass for
  // an expected exit status.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(Startup, FailuresEndWithTheirStatus) {
  std::string binary = std::string(ZELVORA_BINARY_DIR) + "/zelvora-pos";
  auto no_display = run_binary("env -u DISPLAY -u WAYLAND_DISPLAY ZELVORA_DATA_DIR=$(mktemp -d) " + binary);
  EXPECT_EQ(no_display.status, 101);
  EXPECT_NE(no_display.output.find("error while running the application"), std::string::npos);
  auto wrong_line = run_binary(binary + " --nonsense");
  EXPECT_EQ(wrong_line.status, 2);
  EXPECT_NE(wrong_line.output.find("usage: zelvora-pos"), std::string::npos);
  // 99999 is above 65535, the highest port, and ends with the same status as an unknown option.
  auto taken_port = run_binary(binary + " --serve --port 99999");
  EXPECT_EQ(taken_port.status, 2);
}

// libcurl and libcups (with the TLS libraries they bring) are opened at the first web API call or
// printer command: a start loads neither before the window.
TEST(Startup, LoadsNeitherLibcurlNorLibcupsAtStart) {
  std::string binary = std::string(ZELVORA_BINARY_DIR) + "/zelvora-pos";
  auto loaded = run_binary("LD_DEBUG=libs " + binary + " --nonsense");
  EXPECT_EQ(loaded.status, 2);
  // Without this check an empty trace would satisfy the two "not found" checks below.
  EXPECT_NE(loaded.output.find("libgtk-3.so"), std::string::npos) << "no loader trace";
  EXPECT_EQ(loaded.output.find("libcurl"), std::string::npos);
  EXPECT_EQ(loaded.output.find("libcups"), std::string::npos);
}

}  // namespace
}  // namespace zelvora::shell
