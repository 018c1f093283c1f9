// The real window under Xvfb (ctest runs this binary through xvfb-run): the page mounts, a page
// call and a native event round-trip through the window's bridge, the page is a secure context
// with the platform name published, a screenshot is written to the build folder, and closing the
// window the way a window manager does ends the process cleanly. The language saved in the page
// survives a restart on the same data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "window_driver.hh"  // after GoogleTest (Xlib's macros)

namespace {

using namespace std::chrono_literals;
using window_driver::DataFolder;
using window_driver::Program;

// The build's program on `data_dir`, running the page's self-test (saving `save_locale` if given).
Program start_program(const std::filesystem::path& data_dir, const std::string& save_locale = "") {
  std::vector<std::string> env{"ZELVORA_DATA_DIR=" + data_dir.string(),
                               "ZELVORA_WINDOW_SELF_TEST=1", "ASAN_OPTIONS=detect_leaks=0"};
  if (!save_locale.empty()) env.push_back("ZELVORA_WINDOW_SELF_TEST_LOCALE=" + save_locale);
  return Program(std::string(ZELVORA_BINARY_DIR) + "/zelvora-pos", env);
}

// Closes the window "ZELVORA POS" as a window manager would; the exit status of the program.
int close_window(Program& program, bool check_size = false) {
  window_driver::DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return -2;
  Window window =
      window_driver::find_window(display.get(), DefaultRootWindow(display.get()), "ZELVORA POS");
  if (window == 0) return -3;
  if (check_size) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display.get(), window, &attributes);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
  }
  window_driver::ask_to_close(display.get(), window);
  return program.wait_exit();
}

const std::string kArabicPage = R"(ZELVORA self-test page {"lang":"ar","dir":"rtl","platform":"linux"})";
const std::string kEnglishPage = R"(ZELVORA self-test page {"lang":"en","dir":"ltr","platform":"linux"})";

TEST(Window, MountsRoundTripsAndEndsWhenClosed) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  DataFolder data("zelvora-window");
  Program program = start_program(data.path());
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
    Program first = start_program(data.path(), "en");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.wait_for({kArabicPage, R"(ZELVORA self-test saved {"locale":"en"})"}))
        << first.output();
    EXPECT_EQ(close_window(first), 0) << first.output();
  }
  Program second = start_program(data.path());
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.wait_for({kEnglishPage, "ZELVORA POS mounted"})) << second.output();
  EXPECT_EQ(close_window(second), 0) << second.output();
}

}  // namespace
