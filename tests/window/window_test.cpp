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

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Runs a shell command line made of fixed parts; its standard output.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  pclose(pipe);
  return out;
}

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

// A cashier's sale with the keyboard only: the scanner types the barcode and Enter into the
// search field, F2 opens the payment with the total preset as paid, F8 confirms. The first start
// lays out the database; the shop's user, session and catalogue go in between the two starts.
TEST(Window, SaleWithTheKeyboardOnly) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  DataFolder data("zelvora-window-sale");
  const std::string db = (data.path() / "zelvora_pos_offline_v2.db").string();
  {
    Program first(data.path());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.wait_for({"ZELVORA POS mounted", "SQLite database initialized"})) << first.output();
    EXPECT_EQ(close_window(first), 0) << first.output();
  }
  const char* seed =
      "INSERT INTO local_users (id, name, username, pin_hash, role, is_active, created_at, updated_at)"
      " VALUES (1, 'سارة', 'admin', 'x', 'admin', 1, '2026-01-01', '2026-01-01');"
      "INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, updated_at)"
      " VALUES ('tok', 1, 'سارة', 'offline', 'offline.invalid', '2026-01-01', '2026-01-01');"
      "INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) VALUES"
      " (7, 'شاي أحمر', 'TEA', '6281000000017', 11.5, 1,"
      " '{\"id\":7,\"name\":\"شاي أحمر\",\"code\":\"TEA\",\"barcode\":\"6281000000017\",\"price\":11.5}', '2026-01-01');"
      "INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)"
      " VALUES (7, 1, 5, '2026-01-01', '2026-01-01');"
      "INSERT INTO app_settings (key, value, created_at, updated_at) VALUES"
      " ('printer_auto_print', '0', '', ''), ('printer_open_cash_drawer', '0', '', '');";
  const auto seed_file = data.path() / "seed.sql";
  std::ofstream(seed_file) << seed;
  ASSERT_EQ(command_output("sqlite3 '" + db + "' < '" + seed_file.string() + "' && echo seeded"), "seeded\n");

  Program program(data.path());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for({"Sale screen ready: 1 products, warehouse 1"})) << program.output();
  const std::string keys = "xdotool search --name '^ZELVORA POS$' windowfocus --sync ";
  ASSERT_EQ(std::system((keys + "type --delay 30 6281000000017").c_str()), 0);
  ASSERT_EQ(std::system((keys + "key Return").c_str()), 0);
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(std::system((keys + "key F2").c_str()), 0);
  std::this_thread::sleep_for(800ms);
  ASSERT_EQ(std::system((keys + "key F8").c_str()), 0);
  ASSERT_TRUE(program.wait_for({"Local sale created:"})) << program.output();

  std::this_thread::sleep_for(1s);
  std::string shot = std::string(ZELVORA_BINARY_DIR) + "/window-pos-sale.png";
  EXPECT_EQ(std::system(("import -window root " + shot + " 2>/dev/null").c_str()), 0);
  EXPECT_EQ(command_output("sqlite3 '" + db + "' \"SELECT order_number, grand_total, paid_amount, payment_status FROM sales\""),
            "1|11.5|11.5|4\n");
  EXPECT_EQ(command_output("sqlite3 '" + db + "' \"SELECT quantity FROM product_warehouses WHERE product_id = 7\""), "4.0\n");
  EXPECT_EQ(close_window(program), 0) << program.output();
}

}  // namespace
