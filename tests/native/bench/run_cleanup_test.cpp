// A benchmark leaves nothing running or behind however its run ends: what its children started in
// turn (as xvfb-run starts Xvfb) and its temporary folders go with it, on a normal end and on a
// signal; bench/page.sh removes its node_modules link and ends its runner when it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/run_cleanup.hh"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Alive and not a zombie left for a parent that never reaps it.
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_text, name, state;
  if (!(stat >> pid_text >> name >> state)) return false;
  return state != "Z" && state != "X";
}

bool eventually(const auto& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// The pid a child wrote into `file`, once it is there; 0 if it never comes.
pid_t pid_in(const fs::path& file) {
  pid_t pid = 0;
  eventually([&] {
    std::ifstream in(file);
    return static_cast<bool>(in >> pid) && pid > 0;
  });
  return pid;
}

struct Folder {
  fs::path path;
  explicit Folder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A stand-in for a benchmark: it starts a shell that starts a grandchild (writing its pid to
// `grandchild`), lists `scratch`, then ends by `how`.
enum class End { normally, by_sigterm, by_sigint };

pid_t start_benchmark(End how, const fs::path& grandchild, const fs::path& scratch) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  {
    zelvora::bench::RunCleanup cleanup;
    fs::create_directories(scratch);
    cleanup.add_folder(scratch);
    const std::string script = "sleep 300 & echo $! > '" + grandchild.string() + "'; wait";
    if (cleanup.spawn({"sh", "-c", script}, zelvora::bench::RunCleanup::environment_with({})) < 0) _exit(3);
    if (how == End::normally) {
      while (!fs::exists(grandchild)) std::this_thread::sleep_for(20ms);
      std::this_thread::sleep_for(100ms);
    } else {
      for (;;) pause();
    }
  }
  _exit(0);
}

TEST(BenchCleanup, EndsWhatChildrenStartedAndRemovesFoldersHoweverTheRunEnds) {
  for (const auto& [how, signal_number] :
       {std::pair{End::normally, 0}, {End::by_sigterm, SIGTERM}, {End::by_sigint, SIGINT}}) {
    SCOPED_TRACE(signal_number);
    Folder work("zelvora-bench-cleanup");
    const fs::path grandchild_file = work.path / "grandchild.pid";
    const fs::path scratch = work.path / "scratch";
    const pid_t bench = start_benchmark(how, grandchild_file, scratch);
    ASSERT_GT(bench, 0);
    const pid_t grandchild = pid_in(grandchild_file);
    ASSERT_GT(grandchild, 0);
    if (signal_number != 0) {
      ASSERT_TRUE(running(grandchild));
      kill(bench, signal_number);
    }
    int status = 0;
    ASSERT_EQ(waitpid(bench, &status, 0), bench);
    if (signal_number == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      // It ends as the signal would have ended it, so its caller sees the real cause.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    }
    EXPECT_TRUE(eventually([&] { return !running(grandchild); })) << "grandchild " << grandchild;
    if (running(grandchild)) kill(grandchild, SIGKILL);
    EXPECT_FALSE(fs::exists(scratch));
  }
}

// bench/page.sh in a copy of the checkout whose runner (npx) is a shell that starts a grandchild
// and waits: killing the script ends both and removes the link it made.
TEST(BenchCleanup, PageRunnerKilledLeavesNoLinkAndNoRunner) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    Folder root("zelvora-bench-page");
    fs::create_directories(root.path / "bench");
    fs::create_directories(root.path / "ui" / "node_modules");
    fs::create_directories(root.path / "fake-bin");
    fs::copy_file(fs::path(ZELVORA_SOURCE_DIR) / "bench" / "page.sh", root.path / "bench" / "page.sh");
    const fs::path grandchild_file = root.path / "runner.pid";
    {
      std::ofstream npx(root.path / "fake-bin" / "npx");
      npx << "#!/bin/sh\nsleep 300 & echo $! > '" << grandchild_file.string() << "'\nwait\n";
    }
    fs::permissions(root.path / "fake-bin" / "npx", fs::perms::owner_all);

    const pid_t script = fork();
    ASSERT_GE(script, 0);
    if (script == 0) {
      const std::string path = (root.path / "fake-bin").string() + ":" + std::getenv("PATH");
      setenv("PATH", path.c_str(), 1);
      setenv("ZELVORA_BIN", "/nonexistent/zelvora-pos", 1);
      // A signal ignored by the test runner must not stay ignored in the script.
      signal(SIGINT, SIG_DFL);
      signal(SIGHUP, SIG_DFL);
      const std::string file = (root.path / "bench" / "page.sh").string();
      execl("/bin/bash", "bash", file.c_str(), "frame", static_cast<char*>(nullptr));
      _exit(127);
    }
    const pid_t grandchild = pid_in(grandchild_file);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(fs::is_symlink(root.path / "bench" / "node_modules"));
    kill(script, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(script, &status, 0), script);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal_number) << status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path / "bench" / "node_modules")));
    EXPECT_TRUE(eventually([&] { return !running(grandchild); })) << "runner " << grandchild;
    if (running(grandchild)) kill(grandchild, SIGKILL);
  }
}

}  // namespace
