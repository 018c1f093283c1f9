// What the native benchmarks share: a child process read line by line, a private Xvfb display,
// a fresh folder, and the summary of a list of timings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_cleanup.hh"

namespace zelvora::bench {

using Clock = std::chrono::steady_clock;

struct Stats {
  double calls_per_second = 0;
  double median_us = 0;
  double p99_us = 0;
};

inline double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

inline Stats summarise(std::vector<double> micros, double total_seconds) {
  std::sort(micros.begin(), micros.end());
  Stats stats;
  stats.calls_per_second = static_cast<double>(micros.size()) / total_seconds;
  stats.median_us = micros[micros.size() / 2];
  stats.p99_us = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  return stats;
}

// A child process with its output on a pipe, leading a process group of its own that is ended
// whole when it goes (the window's web processes included).
struct Child {
  RunCleanup& cleanup;
  pid_t pid = -1;
  int out = -1;
  std::string text;
  Clock::time_point started;
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals;  // (text size, when read)

  // With `quiet`, standard error goes to /dev/null and only standard output is read.
  Child(RunCleanup& owner, std::vector<std::string> argv, std::vector<std::string> extra_env,
        bool quiet = false)
      : cleanup(owner) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    out = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    }
    started = Clock::now();
    pid = cleanup.spawn(argv, RunCleanup::environment_with(extra_env), &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid < 0) {
      close(out);
      throw std::runtime_error("cannot start " + argv[0]);
    }
  }
  ~Child() {
    cleanup.end_group(pid);
    close(out);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads until a whole line holds `marker`; what follows the marker on that line, or nothing
  // after `seconds`. `at`, when given, gets the moment the line was read.
  std::optional<std::string> wait_for(const std::string& marker, int seconds,
                                      Clock::time_point* at = nullptr) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (auto found = after(marker)) {
        if (at) *at = Clock::now();
        return found;
      }
      pollfd item{out, POLLIN, 0};
      if (poll(&item, 1, 200) > 0) {
        char buffer[4096];
        ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
        arrivals.emplace_back(text.size(), Clock::now());
      }
    }
    return std::nullopt;
  }
  std::optional<std::string> after(const std::string& marker) const {
    auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    auto end = text.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(at + marker.size(), end - at - marker.size());
  }
  // Seconds from the start to when the line holding `marker` was read, of what has been read.
  std::optional<double> seconds_at(const std::string& marker) const {
    auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    for (auto [size, when] : arrivals) {
      if (size > at) return std::chrono::duration<double>(when - started).count();
    }
    return std::nullopt;
  }
  // Seconds from the start to the line that holds `marker`; nothing when it never comes.
  std::optional<double> seconds_to(const std::string& marker, int patience) {
    Clock::time_point at;
    if (!wait_for(marker, patience, &at)) return std::nullopt;
    return std::chrono::duration<double>(at - started).count();
  }
};

// A virtual display of its own, as ":N"; stopped when it goes.
struct Display {
  Child xvfb;
  std::string name;
  explicit Display(RunCleanup& cleanup)
      : xvfb(cleanup, {"Xvfb", "-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"}, {},
             true) {
    auto number = xvfb.wait_for("", 30);
    if (!number || number->empty()) throw std::runtime_error("Xvfb gave no display");
    name = ":" + *number;
  }
};

inline bool have_xvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

inline std::filesystem::path fresh_folder(RunCleanup& cleanup, const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / (name + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  cleanup.add_folder(dir);
  return dir;
}

// The whole of a benchmark's main(): `run` with the clean-up made first, a failure as one line.
template <class Run>
int bench_main(const char* name, int argc, char** argv, Run run) {
  RunCleanup cleanup;
  try {
    return run(cleanup, argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace zelvora::bench
