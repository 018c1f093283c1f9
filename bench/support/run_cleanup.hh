// What a native benchmark starts and must not leave behind, however its run ends: the process
// groups of its children (each child leads a group of its own, so what it starts in turn, such
// as xvfb-run's Xvfb or the window's web processes, goes with it) and its temporary folders.
//
//   RunCleanup cleanup;                 // first thing in main, before any other thread
//   pid_t child = cleanup.spawn(argv, env);   // ... cleanup.end_group(child) when done
//   pid_t worker = cleanup.fork_group();      // ... reaped by the caller, then forget_group()
//   cleanup.add_folder(dir);            // ... cleanup.remove_folder(dir) when done
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are taken by a thread of its own, which ends every group
// and removes every folder still listed, then ends the process with that signal. The destructor
// does the same for whatever a normal end left listed.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace zelvora::bench {

class RunCleanup {
 public:
  RunCleanup() {
    sigemptyset(&watched_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&watched_, sig);
    // Blocked here, so every later thread has them blocked too and only the watcher takes them.
    pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
    std::thread([this] { watch(); }).detach();
  }
  ~RunCleanup() { clean_all(); }
  RunCleanup(const RunCleanup&) = delete;
  RunCleanup& operator=(const RunCleanup&) = delete;

  // Starts `argv` (looked up on PATH) as the leader of a new process group, with the signals
  // unblocked again and `actions` applied; -1 when it could not start.
  pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env_text,
              const posix_spawn_file_actions_t* actions = nullptr) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> env, args;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    std::lock_guard lock(mutex_);
    if (posix_spawnp(&pid, args[0], actions, &attributes, args.data(), env.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    if (pid > 0) groups_.push_back(pid);
    return pid;
  }

  // fork() with the child leading a group of its own and its signals unblocked; the parent lists
  // it. The caller reaps it and then calls forget_group().
  pid_t fork_group() {
    std::lock_guard lock(mutex_);
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
      return 0;
    }
    if (pid > 0) {
      setpgid(pid, pid);  // also here, so the group exists before anyone signals it
      groups_.push_back(pid);
    }
    return pid;
  }

  void forget_group(pid_t leader) {
    std::lock_guard lock(mutex_);
    groups_.erase(std::remove(groups_.begin(), groups_.end(), leader), groups_.end());
  }

  // Ends the group that `leader` leads: SIGTERM to all of it, a few seconds to stop, then SIGKILL
  // to whatever is left. The leader is reaped.
  void end_group(pid_t leader) {
    stop_group(leader);
    forget_group(leader);
  }

  void add_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    folders_.push_back(folder);
  }

  void remove_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::lock_guard lock(mutex_);
    folders_.erase(std::remove(folders_.begin(), folders_.end(), folder), folders_.end());
  }

  // The environment of this process followed by `extra`.
  static std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> text;
    for (char** e = environ; *e; ++e) text.emplace_back(*e);
    text.insert(text.end(), extra.begin(), extra.end());
    return text;
  }

 private:
  static void stop_group(pid_t leader) {
    using namespace std::chrono_literals;
    kill(-leader, SIGTERM);
    bool reaped = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!reaped) reaped = waitpid(leader, nullptr, WNOHANG) != 0;
      if (reaped && kill(-leader, 0) != 0) return;  // the leader and every member are gone
      std::this_thread::sleep_for(50ms);
    }
    kill(-leader, SIGKILL);
    if (!reaped) waitpid(leader, nullptr, 0);
  }

  // One clean-up at a time, held to its end: a normal end that comes while the signal's clean-up
  // runs waits for it instead of leaving the process before the folders are gone.
  void clean_all() {
    std::lock_guard whole(cleaning_);
    std::vector<pid_t> groups;
    std::vector<std::filesystem::path> folders;
    {
      std::lock_guard lock(mutex_);
      groups.swap(groups_);
      folders.swap(folders_);
    }
    for (pid_t leader : groups) stop_group(leader);
    std::error_code ignored;
    for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
  }

  [[noreturn]] void watch() {
    int sig = 0;
    while (sigwait(&watched_, &sig) != 0) {
    }
    clean_all();
    // Ends the process as that signal would have: this thread alone has it unblocked now.
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
  }

  sigset_t watched_;
  std::mutex cleaning_;
  std::mutex mutex_;
  std::vector<pid_t> groups_;
  std::vector<std::filesystem::path> folders_;
};

}  // namespace zelvora::bench
