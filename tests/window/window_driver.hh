// Drives the real program's window under a virtual display, for the window's and the installed
// package's tests: the program with its output on a pipe, a fresh folder, and the X11 calls
// that find a window by title, read its class and close it as a window manager would.
// Include it after GoogleTest: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace window_driver {

using namespace std::chrono_literals;
inline constexpr auto kPatience = 90s;  // a guard against hanging, not a speed check

// The environment of this process with `changes` applied: "NAME=value" sets, "NAME" removes.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool changed = false;
    for (const auto& change : changes) changed = changed || name_of(change) == name_of(entry);
    if (!changed) result.push_back(std::move(entry));
  }
  for (const auto& change : changes) {
    if (change.find('=') != std::string::npos) result.push_back(change);
  }
  return result;
}

// A program with its standard output and error on a pipe; killed if the test leaves early.
class Program {
 public:
  Program(const std::filesystem::path& binary,
          const std::vector<std::string>& environment_changes) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    read_fd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<std::string> env_text = environment_with(environment_changes);
    std::vector<char*> env;
    for (auto& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    std::string path = binary.string();
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_fd_ >= 0) close(read_fd_);
  }

  bool started() const { return pid_ > 0; }

  // Reads output until every text in `wanted` has appeared (or the guard runs out).
  bool wait_for(const std::vector<std::string>& wanted) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (const auto& text : wanted) all = all && output_.find(text) != std::string::npos;
      if (all) return true;
      if (!read_more()) return false;
    }
    return false;
  }

  // What follows `marker` on each whole line that holds it, once there are `count` of them (fewer
  // if the guard runs out or the output ends).
  std::vector<std::string> lines_after(const std::string& marker, std::size_t count = 1) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      std::vector<std::string> found;
      for (auto at = output_.find(marker); at != std::string::npos;
           at = output_.find(marker, at + 1)) {
        const auto end = output_.find('\n', at);
        if (end == std::string::npos) break;
        found.push_back(output_.substr(at + marker.size(), end - at - marker.size()));
      }
      if (found.size() >= count || std::chrono::steady_clock::now() >= deadline || !read_more()) {
        return found;
      }
    }
  }

  // The exit status, once the process has ended by itself; -1 if it did not.
  int wait_exit() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  const std::string& output() const { return output_; }

 private:
  // Waits up to 200 ms for more output; false once the output has ended.
  bool read_more() {
    pollfd item{read_fd_, POLLIN, 0};
    if (poll(&item, 1, 200) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(read_fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int read_fd_ = -1;
  bool exited_ = false;
  std::string output_;
};

// A fresh folder of its own below the temporary folder, removed at the end.
class DataFolder {
 public:
  explicit DataFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  ~DataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

inline std::string window_title(Display* display, Window window) {
  XTextProperty property;
  if (!XGetWMName(display, window, &property) || !property.value) return {};
  std::string title(reinterpret_cast<char*>(property.value), property.nitems);
  XFree(property.value);
  return title;
}

inline Window find_window(Display* display, Window under, const std::string& title) {
  if (window_title(display, under) == title) return under;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = find_window(display, children[i], title);
  if (children) XFree(children);
  return found;
}

// Every window under `under` titled `title`.
inline void find_windows(Display* display, Window under, const std::string& title,
                         std::vector<Window>& found) {
  if (window_title(display, under) == title) found.push_back(under);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) find_windows(display, children[i], title, found);
  if (children) XFree(children);
}

// WM_CLASS: the instance name and the class name, as a desktop matches them to its entries.
inline std::pair<std::string, std::string> window_class(Display* display, Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return {};
  std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "",
                                            hint.res_class ? hint.res_class : ""};
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return names;
}

// What a window manager's close button does: WM_DELETE_WINDOW through WM_PROTOCOLS.
inline void ask_to_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace window_driver
