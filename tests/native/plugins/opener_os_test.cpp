// The opener plugin (scope, argument vector) with a recorder standing in for xdg-open, and the
// OS plugin's platform name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/plugins/opener_plugin.hh"
#include "shell/plugins/os_plugin.hh"

namespace zelvora::shell {
namespace {

namespace fs = std::filesystem;

// Drives the opener plugin with a shell script in place of the system's opener, and checks the OS
// plugin's answers. SetUp writes the script into a folder named after the process id and hands its
// path to the plugin. call() folds an answer into one JSON value, while recorded() polls the log,
// since the script may still be writing when call() returns. Tests can so compare the plugin's
// answer as well as the exact arguments that reached the program.
struct OpenerTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("zelvora-opener-" + std::to_string(::getpid()));
  fs::path log = dir / "opened";
  std::unique_ptr<Plugin> opener;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path recorder = dir / "recorder";
    // Writes its arguments, one a line, then a marker line, to the log.
    std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                            << log.string() << "'\necho end >> '" << log.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    opener = make_opener_plugin(recorder.string());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Keeps three outcomes apart: "unhandled" when the plugin gives no answer, "!" and the error
  // text on failure, otherwise the value.
  Json call(std::string_view command, Json args) {
    auto answer = opener->call(command, args, Caller{});
    if (!answer) return "unhandled";
    return answer->ok() ? answer->value() : Json("!" + answer->error());
  }

  // What the recorder wrote once it has finished (waits up to 10 s for it).
  std::string recorded() {
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      // The marker is written last, so a log that ends in it holds the whole argument list.
      if (text.str().ends_with("end\n")) return text.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(nothing recorded)";
  }
};

TEST(OpenerScope, AllowsOnlyItsFourPatterns) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& c : {Case{"https://zelvora.sa/help", true}, Case{"http://example.com", true},
                        Case{"mailto:info@zelvora.sa", true}, Case{"tel:+966500000000", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"ftp://example.com", false}, Case{"HTTPS://example.com", false},
                        Case{"https:/x", false}, Case{"", false}}) {
    EXPECT_EQ(opener_scope_allows(c.url), c.allowed) << c.url;
  }
}

TEST_F(OpenerTest, OpensAnAllowedAddressAsOneArgumentWithoutAShell) {
  // A shell would split or run parts of this text at the blank, the semicolon and $(...). One
  // unchanged line in the log shows it arrived as a single argument.
  const std::string url = "https://zelvora.sa/a b;$(touch pwned)&x='1'";
  EXPECT_EQ(call("open_url", {{"url", url}}), nullptr);
  EXPECT_EQ(recorded(), url + "\nend\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenerTest, RefusesAnAddressOutsideTheScopeAndStartsNothing) {
  EXPECT_EQ(call("open_url", {{"url", "file:///etc/passwd"}}),
            "!Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(call("open_url", Json::object()),
            "!invalid args `url` for command `open_url`: command open_url missing required key "
            "url");
  // The script is what creates the log, so no log means it wrote nothing.
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(OpenerTest, RevealsTheFolderOfAnExistingItem) {
  std::ofstream(dir / "backup.zip") << "zip";
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", (dir / "backup.zip").string()}}), nullptr);
  // The argument is the item's parent folder, not the item: dir/backup.zip opens dir.
  EXPECT_EQ(recorded(), dir.string() + "\nend\n");
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", "relative.zip"}}),
            "!cannot reveal relative.zip: no such file or folder");
}

TEST(OpenerStart, ReportsAHandlerThatCannotStart) {
  // A program that cannot be executed is reported in the answer itself, with the system's text for
  // the missing file.
  auto opener = make_opener_plugin("/nonexistent/xdg-open");
  auto answer = opener->call("open_url", {{"url", "https://zelvora.sa"}}, Caller{});
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(), "cannot start /nonexistent/xdg-open: No such file or directory");
}

TEST(OsPlugin, PublishesLinuxAndAnswersItsPlatform) {
  auto os = make_os_plugin();
  EXPECT_EQ(os->name(), "os");
  EXPECT_EQ(os_platform_name(), "linux");
  EXPECT_EQ(os->init_script(), "");  // the shell's own page script publishes the name
  auto answer = os->call("platform", Json::object(), Caller{});
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(answer->value(), "linux");
}

}  // namespace
}  // namespace zelvora::shell
