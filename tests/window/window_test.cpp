// The real window under Xvfb (ctest runs this binary through xvfb-run): the page mounts, a page
// call and a native event round-trip through the window's bridge, the page is a secure context
// with the platform name published, a screenshot is written to the build folder, and closing the
// window the way a window manager does ends the process cleanly. The language saved in the page
// survives a restart on the same data folder. Probes (tests/window/probes) run in the page to
// check what only the real engine shows: Arabic marks in fields, dates, console lines, event
// texts, the shell's own alert and confirm dialogs (answered here with real clicks), the
// narrow layout's menu at the window's own size, and every page at a desktop's size in both
// languages, pictured under build/window-pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "window_driver.hh"  // after GoogleTest (Xlib's macros)

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using window_driver::DataFolder;
using window_driver::DisplayPtr;
using window_driver::Program;

// The build's program on `data_dir`, running the page's self-test (saving `save_locale` if given)
// with `extra_env`.
Program start_program(const std::filesystem::path& data_dir, const std::string& save_locale = "",
                      const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env{"ZELVORA_DATA_DIR=" + data_dir.string(),
                               "ZELVORA_WINDOW_SELF_TEST=1", "ASAN_OPTIONS=detect_leaks=0"};
  if (!save_locale.empty()) env.push_back("ZELVORA_WINDOW_SELF_TEST_LOCALE=" + save_locale);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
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

const std::string kArabicPage =
    R"(ZELVORA self-test page {"lang":"ar","dir":"rtl","platform":"linux"})";
const std::string kEnglishPage =
    R"(ZELVORA self-test page {"lang":"en","dir":"ltr","platform":"linux"})";

TEST(Window, MountsRoundTripsAndEndsWhenClosed) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  DataFolder data("zelvora-window");
  Program program = start_program(data.path());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for(
      {"ZELVORA POS mounted",
       "ZELVORA self-test rejected \"Command zelvora_self_test_unknown not found\"",
       "ZELVORA self-test event {\"ok\":true}", kArabicPage}))
      << program.output();
  // randomUUID and SubtleCrypto exist only in a secure context: the custom scheme must be one.
  // The digest is SHA-256 of "zelvora".
  EXPECT_TRUE(
      program.wait_for({R"(ZELVORA self-test secure {"secureContext":true,"uuid":"v4","sha256":)"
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

// The probe `name` (tests/window/probes) as the program reads it: `prelude`, the shared part,
// then its own.
std::string probe(const DataFolder& data, const std::string& name,
                  const std::string& prelude = "") {
  std::ostringstream text;
  text << prelude << "\n";
  for (const std::string& part : {std::string("common"), name}) {
    std::ifstream in(std::string(ZELVORA_SOURCE_DIR) + "/tests/window/probes/" + part + ".js");
    text << in.rdbuf() << "\n";
  }
  const auto file = data.path() / ("probe-" + name + ".js");
  std::ofstream(file) << text.str();
  return "ZELVORA_WINDOW_PROBE=" + file.string();
}

TEST(Window, QuickAndSlowCallsEachGetTheirOwnAnswer) {
  DataFolder data("zelvora-window-calls");
  Program program = start_program(data.path(), "", {probe(data, "calls")});
  const auto reported = program.lines_after("ZELVORA probe calls answers ");
  ASSERT_EQ(reported.size(), 1u) << program.output();
  EXPECT_EQ(Json::parse(reported[0]), Json::parse(R"([
    {"value": [{"n": 1}]}, {"value": [{"n": 300000}]}, {"value": [{"n": 2}]},
    {"error": "no such table: nowhere"}, {"value": [{"n": 300001}]},
    {"error": "Command zelvora_probe_unknown not found"}])"));
  const auto sequence = program.lines_after("ZELVORA probe calls sequence ");
  ASSERT_EQ(sequence.size(), 1u) << program.output();
  Json expected = Json::array();
  for (int i = 0; i < 30; ++i) {
    expected.push_back(i % 3 == 2 ? Json{{"error", "the statement takes 1 values but 0 were given"}}
                                  : Json{{"value", Json::array({{{"n", i}}})}});
  }
  EXPECT_EQ(Json::parse(sequence[0]), expected);
  EXPECT_EQ(close_window(program), 0) << program.output();
}

TEST(Window, ReadsAnsweredAtOnceAnswerAsWorkersDo) {
  DataFolder data("zelvora-window-at-once");
  Program program = start_program(data.path(), "", {probe(data, "atOnce")});
  const auto reported = program.lines_after("ZELVORA probe atOnce answers ");
  ASSERT_EQ(reported.size(), 1u) << program.output();
  const Json found = Json::parse(reported[0]);
  const Json expected = Json::parse(R"([
    {"value": [{"1": 1}]},
    {"value": [{"id": 1, "name": "شاي", "price": 4.25, "picture": [0, 255, 16]},
               {"id": 2, "name": "tea \"x\"", "price": null, "picture": null}]},
    {"value": [{"name": "tea \"x\""}]},
    {"value": [{"a": 2, "f": 2.5, "n": null, "t": "نص\n"}]},
    {"error": "no such table: nowhere"},
    {"error": "the statement takes 1 values but 0 were given"},
    {"value": [{"n": 1}]}])");
  EXPECT_EQ(found["first"], expected);
  EXPECT_EQ(found["atOnce"], expected);
  EXPECT_EQ(found["workers"], expected);
  EXPECT_EQ(found["again"], expected);
  EXPECT_EQ(found["slow"], Json::parse(R"({"value": [{"n": 300000}]})"));
  EXPECT_EQ(found["writes"], Json::parse(R"([{"value": [{"name": "new"}]}, {"value": [{"name": "new"}]},
                                             {"value": [{"n": 2}]}])"));
  EXPECT_EQ(close_window(program), 0) << program.output();
}

TEST(Window, ConsoleLinesShowObjectsAsText) {
  DataFolder data("zelvora-window-console");
  Program program = start_program(data.path(), "", {probe(data, "console")});
  ASSERT_TRUE(program.wait_for({"ZELVORA probe console done"})) << program.output();
  for (const std::string line :
       {R"(Project link column added: {"table":"sales","column":"project_id","added":true})",
        R"(Save failed: Error: القرص ممتلئ 42 null undefined [1,"two"])",
        R"(Looped: {"name":"loop","self":"[Circular]"})"}) {
    EXPECT_NE(program.output().find(line), std::string::npos) << line << "\n" << program.output();
  }
  EXPECT_EQ(program.output().find("[object Object]"), std::string::npos) << program.output();
  EXPECT_EQ(close_window(program), 0) << program.output();
}

TEST(Window, ScriptShapedEventTextReachesTheListenerAsData) {
  DataFolder data("zelvora-window-events");
  Program program = start_program(data.path(), "", {probe(data, "events")});
  const auto seen = program.lines_after("ZELVORA probe events received ");
  ASSERT_EQ(seen.size(), 1u) << program.output();
  const Json received = Json::parse(seen[0]);
  EXPECT_EQ(received["same"], true) << received.dump(2);
  EXPECT_EQ(received["ran"], nullptr) << "an event text ran as script";
  EXPECT_EQ(close_window(program), 0) << program.output();
}

TEST(Window, IncomingCallShowsOverThePageWithTheCallerAsText) {
  DataFolder data("zelvora-window-incoming");
  Program program = start_program(data.path(), "", {probe(data, "incomingCall")});
  const auto seen = program.lines_after("ZELVORA probe incomingCall shown ");
  ASSERT_EQ(seen.size(), 1u) << program.output();
  EXPECT_EQ(Json::parse(seen[0]), Json::parse(R"({"dir":"rtl","caller":"0551234567",
    "full":"\"<img src=x onerror='window.__zelvoraRan = 1'>\" <sip:0551234567@pbx.local>",
    "line":"الخط alice","badge":"مكالمة تجريبية","images":0,"ran":null})"));
  std::system(("import -window root " + std::string(ZELVORA_BINARY_DIR) + "/window-incoming-call.png 2>/dev/null").c_str());
  EXPECT_EQ(close_window(program), 0) << program.output();
}

// The ink of a screen area: the pixels that are not (nearly) white, and the box around them.
struct Ink {
  int top = 0, bottom = -1, left = 0, right = -1;
  long pixels = 0;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

std::ostream& operator<<(std::ostream& out, const Ink& ink) {
  return out << ink.width() << "x" << ink.height() << " (" << ink.pixels << " pixels)";
}

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

Ink ink_of(Display* display, int x, int y, const Json& box) {
  Ink ink;
  const int width = box["width"], height = box["height"];
  XImage* image = XGetImage(display, DefaultRootWindow(display), x + box["x"].get<int>(),
                            y + box["y"].get<int>(), static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return ink;
  bool any = false;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const unsigned long p = XGetPixel(image, col, row);
      const int light = (299 * channel(p, image->red_mask) + 587 * channel(p, image->green_mask) +
                         114 * channel(p, image->blue_mask)) /
                        1000;
      if (light >= 235) continue;
      ++ink.pixels;
      if (!any) ink = {row, row, col, col, 1};
      any = true;
      ink.top = std::min(ink.top, row);
      ink.bottom = std::max(ink.bottom, row);
      ink.left = std::min(ink.left, col);
      ink.right = std::max(ink.right, col);
    }
  }
  XDestroyImage(image);
  return ink;
}

// Hamza and madda above alif rise almost a full em above the line: a control that clips its text
// to its line box cuts them off, and "أحمد" reads "احمد". A field's text, its placeholder and a
// select's choice must be drawn as a label draws them.
TEST(Window, ArabicMarksAboveAlifShowInFieldsAsInLabels) {
  DataFolder data("zelvora-window-marks");
  Program program = start_program(data.path(), "", {probe(data, "marks")});
  const auto reported = program.lines_after("ZELVORA probe marks boxes ");
  ASSERT_EQ(reported.size(), 1u) << program.output();
  const Json boxes = Json::parse(reported[0]);
  ASSERT_EQ(boxes["scale"], 1) << "boxes are in pixels of a scale-1 window";
  std::this_thread::sleep_for(300ms);  // the frame that was laid out is on the screen

  DisplayPtr display(XOpenDisplay(nullptr));
  ASSERT_TRUE(display);
  const Window window =
      window_driver::find_window(display.get(), DefaultRootWindow(display.get()), "ZELVORA POS");
  ASSERT_NE(window, 0u);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y,
                        &child);
  const Ink typed = ink_of(display.get(), x, y, boxes["typed"]);
  const Ink hinted = ink_of(display.get(), x, y, boxes["hinted"]);
  const Ink chosen = ink_of(display.get(), x, y, boxes["chosen"]);
  const Ink marks = ink_of(display.get(), x, y, boxes["marks"]);
  const Ink bare = ink_of(display.get(), x, y, boxes["bare"]);
  const Ink hint = ink_of(display.get(), x, y, boxes["hint"]);
  const std::string shot = std::string(ZELVORA_BINARY_DIR) + "/window-marks.png";
  std::system(("import -window root " + shot + " 2>/dev/null").c_str());

  // At the field's font size (the marks are what makes the word taller than its bare form).
  ASSERT_GT(marks.height(), bare.height() + 1)
      << "label " << marks << ", bare label " << bare << ", font " << boxes["fontSize"];
  // The same drawing: the same box around the ink and nearly the same ink (the placeholder's
  // lighter colour leaves a few edge pixels under the threshold).
  for (const auto& [what, field, label] : {std::tuple{"typed", typed, marks},
                                           {"placeholder", hinted, hint},
                                           {"select", chosen, marks}}) {
    EXPECT_NEAR(field.height(), label.height(), 1) << what << " " << field << ", label " << label;
    EXPECT_NEAR(field.width(), label.width(), 2) << what << " " << field << ", label " << label;
    EXPECT_NEAR(field.pixels, label.pixels, label.pixels * 0.03)
        << what << " " << field << ", label " << label;
  }
  EXPECT_EQ(close_window(program), 0) << program.output();
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// WebKitGTK's ICU formats "ar-SA" with the Hijri calendar; the page pins the Gregorian one for
// Arabic. The locale the page's date helper uses must give Gregorian years in Arabic digits here.
TEST(Window, ArabicDatesAreGregorianWithArabicDigits) {
  const std::string helper =
      file_text(std::string(ZELVORA_SOURCE_DIR) + "/ui/src/frame/i18n/dates.ts");
  const auto at = helper.find("ar: '");
  ASSERT_NE(at, std::string::npos) << "the Arabic tag of DATE_LOCALE_TAGS";
  const std::string tag = helper.substr(at + 5, helper.find('\'', at + 5) - at - 5);

  DataFolder data("zelvora-window-dates");
  Program program = start_program(
      data.path(), "", {probe(data, "dates", "var zelvoraDateTag = " + Json(tag).dump() + ";")});
  const auto reported = program.lines_after("ZELVORA probe dates formatted ");
  ASSERT_EQ(reported.size(), 1u) << program.output();
  const Json seen = Json::parse(reported[0]);
  EXPECT_EQ(seen["calendar"], "gregory") << seen.dump();
  EXPECT_EQ(seen["numbering"], "arab") << seen.dump();
  for (const char* key : {"day", "dateTime"}) {
    const std::string text = seen[key];
    // 31 12 2026 in Arabic-Indic digits, no Western digit, no Hijri era.
    for (const char* part : {"٣١", "١٢", "٢٠٢٦"})
      EXPECT_NE(text.find(part), std::string::npos) << key << ": " << text;
    EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos) << key << ": " << text;
    EXPECT_EQ(text.find("هـ"), std::string::npos)
        << key << ": " << text << " (plain ar-SA: " << seen["plain"] << ")";
  }
  EXPECT_EQ(close_window(program), 0) << program.output();
}

// At the window's 800x600 the page opens in its narrow layout: the menu is longer than the room,
// so its list must show that it scrolls (a scroll bar that takes room, not the engine's overlay
// bar that shows only while scrolling), every entry must come on top when scrolled to, and no
// tooltip of the button that opened it may stay over it.
TEST(Window, NarrowMenuScrollsVisiblyWithNothingOverIt) {
  DataFolder data("zelvora-window-menu");
  Program program = start_program(data.path(), "", {probe(data, "narrowMenu")});
  const auto reported = program.lines_after("ZELVORA probe narrowMenu menu ");
  ASSERT_EQ(reported.size(), 1u) << program.output();
  const Json menu = Json::parse(reported[0]);
  EXPECT_EQ(menu["width"], 800) << menu.dump();
  EXPECT_EQ(menu["height"], 600) << menu.dump();
  EXPECT_TRUE(menu["buttonShown"]) << menu.dump();
  EXPECT_TRUE(menu["buttonTooltip"].is_null()) << menu.dump();
  ASSERT_GT(menu["content"].get<int>(), menu["room"].get<int>()) << menu.dump();
  EXPECT_GT(menu["scrollBar"].get<int>(), 0) << menu.dump();
  EXPECT_EQ(menu["entries"], 17) << menu.dump();
  EXPECT_EQ(menu["covered"], Json::array()) << menu.dump();
  std::this_thread::sleep_for(300ms);
  std::system(("import -window root " + std::string(ZELVORA_BINARY_DIR) + "/window-narrow-menu.png 2>/dev/null").c_str());
  EXPECT_EQ(close_window(program), 0);
}

// Left-to-right screen order of the dialog's button labels, as the self-test described them.
std::vector<std::string> labels_left_to_right(const Json& dialog) {
  std::vector<Json> buttons(dialog["buttons"].begin(), dialog["buttons"].end());
  std::sort(buttons.begin(), buttons.end(),
            [](const Json& a, const Json& b) { return a["x"] < b["x"]; });
  std::vector<std::string> labels;
  for (const auto& b : buttons) labels.push_back(b["label"]);
  return labels;
}

// The shell's own dialog windows: titled like the window, and transient for it.
std::vector<std::string> dialog_titles() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return {};
  std::vector<Window> windows;
  window_driver::find_windows(display.get(), DefaultRootWindow(display.get()), "ZELVORA POS",
                              windows);
  std::vector<std::string> titles;
  for (Window w : windows) {
    Window owner = 0;
    if (XGetTransientForHint(display.get(), w, &owner) && owner != 0)
      titles.push_back(window_driver::window_title(display.get(), w));
  }
  return titles;
}

TEST(Window, ConfirmAndAlertAreTheShellsOwnDialogInThePagesLanguage) {
  struct Step {
    std::string message, direction;
    std::vector<std::string> left_to_right;
    std::string press, page_line;
  };
  const std::vector<Step> steps = {
      {"هل تريد حذف المستخدم؟",
       "rtl",
       {"موافق", "إلغاء"},
       "إلغاء",
       R"(ZELVORA probe dialogs confirm {"lang":"ar","answer":false})"},
      {"Delete the user?",
       "ltr",
       {"Cancel", "OK"},
       "OK",
       R"(ZELVORA probe dialogs confirm {"lang":"en","answer":true})"},
      {"تم حفظ الإعدادات",
       "rtl",
       {"موافق"},
       "موافق",
       R"(ZELVORA probe dialogs alert {"lang":"ar"})"},
  };
  DataFolder data("zelvora-window-dialogs");
  Program program = start_program(data.path(), "", {probe(data, "dialogs")});
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const auto shown = program.lines_after("ZELVORA self-test dialog ", i + 1);
    ASSERT_EQ(shown.size(), i + 1) << program.output();
    const Json dialog = Json::parse(shown[i]);
    EXPECT_EQ(dialog["title"], "ZELVORA POS");
    EXPECT_EQ(dialog["message"], step.message);
    EXPECT_EQ(dialog["direction"], step.direction);
    EXPECT_EQ(labels_left_to_right(dialog), step.left_to_right) << dialog.dump();
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"ZELVORA POS"});

    std::system(("import -window root " + std::string(ZELVORA_BINARY_DIR) + "/window-dialog-" +
                 std::to_string(i + 1) + ".png 2>/dev/null")
                    .c_str());
    const auto button = std::find_if(dialog["buttons"].begin(), dialog["buttons"].end(),
                                     [&](const Json& b) { return b["label"] == step.press; });
    ASSERT_NE(button, dialog["buttons"].end()) << dialog.dump();
    const int x = (*button)["x"].get<int>() + (*button)["width"].get<int>() / 2;
    const int y = (*button)["y"].get<int>() + (*button)["height"].get<int>() / 2;
    const std::string click =
        "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(program.wait_for({step.page_line})) << program.output();
  }
  EXPECT_TRUE(dialog_titles().empty());
  EXPECT_EQ(close_window(program), 0) << program.output();
}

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

// A cashier's sale with the keyboard only: the scanner types the barcode and Enter into the
// search field, F2 opens the payment with the total preset as paid, F8 confirms. The first start
// lays out the database; the shop's user, session and catalogue go in between the two starts.
TEST(Window, SaleWithTheKeyboardOnly) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  DataFolder data("zelvora-window-sale");
  const std::string db = (data.path() / "zelvora_pos_offline_v2.db").string();
  {
    Program first = start_program(data.path());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.wait_for({"ZELVORA POS mounted", "SQLite database initialized"}))
        << first.output();
    EXPECT_EQ(close_window(first), 0) << first.output();
  }
  const char* seed =
      "INSERT INTO local_users (id, name, username, pin_hash, role, is_active, created_at, "
      "updated_at)"
      " VALUES (1, 'سارة', 'admin', 'x', 'admin', 1, '2026-01-01', '2026-01-01');"
      "INSERT INTO auth_session (token, user_id, user_name, tenant_id, domain, created_at, "
      "updated_at)"
      " VALUES ('tok', 1, 'سارة', 'offline', 'offline.invalid', '2026-01-01', '2026-01-01');"
      "INSERT INTO products (id, name, code, barcode, price, category_id, payload, updated_at) "
      "VALUES"
      " (7, 'شاي أحمر', 'TEA', '6281000000017', 11.5, 1,"
      " '{\"id\":7,\"name\":\"شاي "
      "أحمر\",\"code\":\"TEA\",\"barcode\":\"6281000000017\",\"price\":11.5}', '2026-01-01');"
      "INSERT INTO product_warehouses (product_id, warehouse_id, quantity, created_at, updated_at)"
      " VALUES (7, 1, 5, '2026-01-01', '2026-01-01');"
      "INSERT INTO app_settings (key, value, created_at, updated_at) VALUES"
      " ('printer_auto_print', '0', '', ''), ('printer_open_cash_drawer', '0', '', '');";
  const auto seed_file = data.path() / "seed.sql";
  std::ofstream(seed_file) << seed;
  ASSERT_EQ(command_output("sqlite3 '" + db + "' < '" + seed_file.string() + "' && echo seeded"),
            "seeded\n");

  Program program = start_program(data.path());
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
  EXPECT_EQ(command_output(
                "sqlite3 '" + db +
                "' \"SELECT order_number, grand_total, paid_amount, payment_status FROM sales\""),
            "1|11.5|11.5|4\n");
  EXPECT_EQ(command_output("sqlite3 '" + db +
                           "' \"SELECT quantity FROM product_warehouses WHERE product_id = 7\""),
            "4.0\n");
  EXPECT_EQ(close_window(program), 0) << program.output();
}

// The route paths of the page registry (its `route('/path', ...)` calls), a path parameter given
// `id`.
std::vector<std::string> registry_paths(const std::string& id) {
  const std::string registry =
      file_text(std::string(ZELVORA_SOURCE_DIR) + "/ui/src/frame/shell/pageRegistry.ts");
  const std::string call = "route('/";
  std::vector<std::string> paths;
  for (auto at = registry.find(call); at != std::string::npos; at = registry.find(call, at + 1)) {
    const auto from = at + call.size() - 1;
    std::string path = registry.substr(from, registry.find('\'', from) - from);
    for (auto param = path.find("/:"); param != std::string::npos; param = path.find("/:")) {
      path.replace(param + 1, path.find('/', param + 1) - param - 1, id);
    }
    paths.push_back(path);
  }
  return paths;
}

// Every page at 1366x768, signed in as the administrator in Arabic and then English, and the
// set-up and sign-in pages, as WebKitGTK draws them: no catalogue key in place of a text, no
// placeholder page, nothing wider than the window, no Hijri date, no console error, no product
// name cut at the top of its clamped box. Each page's picture goes to
// build/window-pages/<route>-<language>.png for a person to look at.
TEST(Window, EveryPageInBothLanguagesAtADesktopSize) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const std::vector<std::string> signed_in = registry_paths("p1");  // the probe writes project p1
  ASSERT_FALSE(signed_in.empty());
  // Set-up on the first start (in Arabic), every signed-in page in Arabic then in English, and
  // the sign-in page after signing out (in the language last chosen).
  std::vector<std::pair<std::string, std::string>> visits{{"/setup", "ar"}};
  for (const char* lang : {"ar", "en"}) {
    for (const auto& path : signed_in) visits.emplace_back(path, lang);
  }
  visits.emplace_back("/login", "en");
  constexpr int kWidth = 1366, kHeight = 768;
  DataFolder data("zelvora-window-pages");
  Program program = start_program(
      data.path(), "",
      {probe(data, "pages",
             "var zelvoraPages = " + Json(signed_in).dump() +
                 "; var zelvoraWidth = " + std::to_string(kWidth) + ";")});
  ASSERT_TRUE(program.wait_for({"ZELVORA POS mounted"})) << program.output();
  DisplayPtr display(XOpenDisplay(nullptr));
  ASSERT_TRUE(display);
  const Window window =
      window_driver::find_window(display.get(), DefaultRootWindow(display.get()), "ZELVORA POS");
  ASSERT_NE(window, 0u);
  XMoveResizeWindow(display.get(), window, 0, 0, kWidth, kHeight);
  XSync(display.get(), False);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y,
                        &child);

  const auto folder = std::filesystem::path(ZELVORA_BINARY_DIR) / "window-pages";
  std::filesystem::create_directories(folder);
  const std::string shift = "xdotool search --name '^ZELVORA POS$' windowfocus --sync key Shift_L";
  for (std::size_t i = 0; i < visits.size(); ++i) {
    const auto shown = program.lines_after("ZELVORA probe pages shown ", i + 1);
    ASSERT_EQ(shown.size(), i + 1) << program.output();
    const Json page = Json::parse(shown[i]);
    const std::string path = page["path"], lang = page["lang"];
    std::string name = path.substr(1);
    std::replace(name.begin(), name.end(), '/', '-');
    const auto shot = folder / (name + "-" + lang + ".png");
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "' 2>/dev/null").c_str()), 0);
    const std::string where = lang + " " + path + ": " + page.dump();
    // A box that clips its text must leave the marks over alif inside it: ink that reaches the
    // box's top edge is a glyph cut there.
    for (const Json& clip : page["clipping"]) {
      const Ink ink = ink_of(display.get(), x, y, clip);
      EXPECT_GT(ink.pixels, 0) << clip.dump() << " " << where;
      EXPECT_GT(ink.top, 0) << "ink " << ink << " from row " << ink.top << " of " << clip.dump()
                            << " " << where;
    }
    ASSERT_EQ(std::system(shift.c_str()), 0);

    EXPECT_EQ(std::pair(path, lang), visits[i]) << where;
    EXPECT_EQ(page["dir"], lang == "ar" ? "rtl" : "ltr") << where;
    EXPECT_TRUE(page["settled"]) << where;
    EXPECT_EQ(page["rawKeys"], Json::array()) << where;
    EXPECT_EQ(page["placeholder"], Json::array()) << where;
    EXPECT_EQ(page["hijri"], Json::array()) << where;
    EXPECT_EQ(page["errors"], Json::array()) << where;
    EXPECT_LE(page["width"]["scroll"].get<int>(), page["width"]["client"].get<int>()) << where;
    EXPECT_EQ(page["width"]["client"].get<int>(), kWidth) << where;
  }
  ASSERT_TRUE(program.wait_for({"ZELVORA probe pages done true"})) << program.output();
  EXPECT_EQ(close_window(program), 0) << program.output();
}

}  // namespace
