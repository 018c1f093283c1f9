// The real window under Xvfb (ctest runs this binary through xvfb-run): the page mounts, a page
// call and a native event round-trip through the window's bridge, the page is a secure context
// with the platform name published, a screenshot is written to the build folder, and closing the
// window the way a window manager does ends the process cleanly. The language saved in the page
// survives a restart on the same data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 90s;  // a guard against hanging, not a speed check

// The program under test, with its standard output on a pipe; killed if the test leaves early.
class Program {
 public:
  explicit Program(const std::filesystem::path& data_dir, const std::string& save_locale = "") {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    read_fd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    env_text.push_back("ZELVORA_DATA_DIR=" + data_dir.string());
    env_text.push_back("ZELVORA_WINDOW_SELF_TEST=1");
    if (!save_locale.empty()) env_text.push_back("ZELVORA_WINDOW_SELF_TEST_LOCALE=" + save_locale);
    env_text.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> env;
    for (auto& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    std::string binary = std::string(ZELVORA_BINARY_DIR) + "/zelvora-pos";
    char* argv[] = {binary.data(), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
  }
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
      pollfd item{read_fd_, POLLIN, 0};
      if (poll(&item, 1, 200) > 0) {
        char buffer[4096];
        ssize_t n = read(read_fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return false;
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
  pid_t pid_ = -1;
  int read_fd_ = -1;
  bool exited_ = false;
  std::string output_;
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::string window_title(Display* display, Window window) {
  XTextProperty property;
  if (!XGetWMName(display, window, &property) || !property.value) return {};
  std::string title(reinterpret_cast<char*>(property.value), property.nitems);
  XFree(property.value);
  return title;
}

Window find_window(Display* display, Window under, const std::string& title) {
  if (window_title(display, under) == title) return under;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = find_window(display, children[i], title);
  if (children) XFree(children);
  return found;
}

// What a window manager's close button does: WM_DELETE_WINDOW through WM_PROTOCOLS.
void ask_to_close(Display* display, Window window) {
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

// A fresh data folder of its own, removed at the end.
class DataFolder {
 public:
  explicit DataFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~DataFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Closes the window "ZELVORA POS" as a window manager would; the exit status of the program.
int close_window(Program& program, bool check_size = false) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return -2;
  Window window = find_window(display.get(), DefaultRootWindow(display.get()), "ZELVORA POS");
  if (window == 0) return -3;
  if (check_size) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display.get(), window, &attributes);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
  }
  ask_to_close(display.get(), window);
  return program.wait_exit();
}

const std::string kArabicPage = R"(ZELVORA self-test page {"lang":"ar","dir":"rtl","platform":"linux"})";
const std::string kEnglishPage = R"(ZELVORA self-test page {"lang":"en","dir":"ltr","platform":"linux"})";

TEST(Window, MountsRoundTripsAndEndsWhenClosed) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  DataFolder data("zelvora-window");
  Program program(data.path());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for({"ZELVORA POS mounted",
                                "ZELVORA self-test rejected \"Command zelvora_self_test_unknown not found\"",
                                "ZELVORA self-test event {\"ok\":true}", kArabicPage}))
      << program.output();
  // randomUUID and SubtleCrypto exist only in a secure context: the custom scheme must be one.
  // The digest is SHA-256 of "zelvora".
  EXPECT_TRUE(program.wait_for(
      {R"(ZELVORA self-test secure {"secureContext":true,"uuid":"v4","sha256":)"
       R"("143dff366c1785270e5c8aca8caf3bf07bf48252436a2849052b6640ace8eace"})"}))
      << program.output();

  // Give the first route a moment to paint, so the picture shows what a person would see.
  std::this_thread::sleep_for(2s);
  std::string shot = std::string(ZELVORA_BINARY_DIR) + "/window-main.png";
  EXPECT_EQ(std::system(("import -window root " + shot + " 2>/dev/null").c_str()), 0);
  EXPECT_EQ(close_window(program, true), 0) << program.output();
}

// The language is saved and the window closed at once, as a user who switches and quits does.
TEST(Window, SavedLanguageSurvivesARestart) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  DataFolder data("zelvora-window-locale");
  {
    Program first(data.path(), "en");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.wait_for({kArabicPage, R"(ZELVORA self-test saved {"locale":"en"})"}))
        << first.output();
    EXPECT_EQ(close_window(first), 0) << first.output();
  }
  Program second(data.path());
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.wait_for({kEnglishPage, "ZELVORA POS mounted"})) << second.output();
  EXPECT_EQ(close_window(second), 0) << second.output();
}

}  // namespace
