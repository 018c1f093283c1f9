// The Debian package, made the way a release is made (scripts/package.sh: a Release build of
// its own, then CPack), checked with Debian's own tools: dpkg-deb for its fields and files,
// apt for its dependencies, lintian, desktop-file-validate and appstreamcli. Then it is
// installed with dpkg into a fresh root, its program started there under the virtual display
// with a fresh home, and removed again, which must leave the user's data where it was.
// Without dpkg-deb (not a Debian system) every test is skipped, saying why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window/window_driver.hh"  // after GoogleTest (Xlib's macros)

namespace {

namespace fs = std::filesystem;
using window_driver::DataFolder;

constexpr const char* kPackage = "zelvora-pos";
constexpr const char* kIdentifier = "sa.zelvora.pos";
constexpr const char* kDesktopEntry = "usr/share/applications/sa.zelvora.pos.desktop";
constexpr const char* kMetainfo = "usr/share/metainfo/sa.zelvora.pos.metainfo.xml";

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error together
};

struct PipeCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// Runs a command line built from fixed parts and quote()d paths.
Outcome run(const std::string& command) {
  Outcome outcome;
  FILE* raw = popen((command + " 2>&1").c_str(), "r");
  if (!raw) return outcome;
  std::unique_ptr<FILE, PipeCloser> pipe(raw);
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) outcome.output.append(buffer, n);
  int status = pclose(pipe.release());
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string quote(const fs::path& path) {
  std::string text = "'";
  for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

bool have(const std::string& tool) {
  return run("command -v " + tool + " >/dev/null").status == 0;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> desktop_keys(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream in(read_text(file));
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    if (line.starts_with('[')) in_group = line == "[Desktop Entry]";
    auto equals = line.find('=');
    if (in_group && equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// Width and height from a PNG's header; {0, 0} when the file is no PNG.
std::pair<int, int> png_size(const fs::path& file) {
  std::string bytes = read_text(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto big_endian = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

// The package names a Depends field lists, without versions; alternatives count each.
std::set<std::string> depended_names(const std::string& depends) {
  std::set<std::string> names;
  std::string name;
  bool in_version = false;
  for (char c : depends + ",") {
    if (c == '(') in_version = true;
    if (c == ')') in_version = false;
    if (in_version || c == ')') continue;
    if (c == ',' || c == '|') {
      if (!name.empty()) names.insert(name);
      name.clear();
    } else if (c != ' ') {
      name += c;
    }
  }
  return names;
}

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!have("dpkg-deb")) {
      skip_reason_ = "package tests skipped: dpkg-deb is missing, so this is no Debian system";
      return;
    }
    work_ = std::make_unique<DataFolder>("zelvora-package");
    // The build is niced: it runs beside the other tests. A make job server of an outer build
    // must not reach the inner one.
    std::string command =
        "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PACKAGE_DIR=" + quote(ZELVORA_BINARY_DIR) +
        " nice -n 10 " + quote(fs::path(ZELVORA_SOURCE_DIR) / "scripts/package.sh");
    build_ = run(command);
    std::string last_line = trimmed(build_.output);
    last_line = last_line.substr(last_line.find_last_of('\n') + 1);
    if (build_.status != 0) return;
    Outcome extract = run("dpkg-deb -x " + quote(last_line) + " " + quote(contents()));
    if (extract.status == 0) {
      deb_ = last_line;
    } else {
      build_.output += "\ndpkg-deb could not unpack " + last_line + ":\n" + extract.output;
    }
  }
  static void TearDownTestSuite() { work_.reset(); }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    ASSERT_FALSE(deb_.empty()) << "no package to check: scripts/package.sh said\n" << build_.output;
  }

  static fs::path contents() { return work_->path() / "contents"; }
  static std::string field(const std::string& name) {
    return trimmed(run("dpkg-deb -f " + quote(deb_) + " " + name).output);
  }

  static inline std::string skip_reason_;
  static inline std::unique_ptr<DataFolder> work_;
  static inline Outcome build_;
  static inline fs::path deb_;
};

TEST_F(Package, FieldsNameTheProgramAndWhatItNeedsToRun) {
  EXPECT_EQ(deb_.filename().string().substr(0, 18), "zelvora-pos_0.1.0_");
  EXPECT_EQ(field("Package"), kPackage);
  EXPECT_EQ(field("Version"), "0.1.0");
  EXPECT_TRUE(field("Maintainer").starts_with("ZELVORA <")) << field("Maintainer");
  EXPECT_EQ(field("Architecture"), trimmed(run("dpkg --print-architecture").output));

  // From the libraries the executable links, and what it loads by name at run time.
  std::set<std::string> depends = depended_names(field("Depends"));
  for (const char* needed :
       {"libgtk-3-0", "libwebkit2gtk-4.1-0", "libsqlite3-0", "libcurl4", "libcups2", "libarchive13",
        "libudev1", "libsofia-sip-ua0", "libgstreamer1.0-0", "gstreamer1.0-plugins-base",
        "gstreamer1.0-plugins-good", "gstreamer1.0-plugins-bad", "gstreamer1.0-libav", "xdg-utils",
        "ca-certificates"}) {
    EXPECT_TRUE(depends.contains(needed)) << needed << " missing from " << field("Depends");
  }
  // Nothing that only the build or the tests use.
  const std::set<std::string> build_and_test_only{
      "cups",       "cups-client", "nodejs",      "npm",     "chromium", "xvfb",   "xauth",
      "sip-tester", "socat",       "imagemagick", "sqlite3", "curl",     "lintian"};
  for (const auto& name : depends) {
    EXPECT_FALSE(name.ends_with("-dev") || build_and_test_only.contains(name)) << name;
  }
  // Every one of them is known to apt and can be satisfied.
  Outcome apt = run("apt-get install --simulate " + quote(deb_));
  EXPECT_EQ(apt.status, 0) << apt.output;
}

TEST_F(Package, HoldsEachFileAtItsPlaceOwnedByRoot) {
  const std::map<std::string, std::string> expected{
      {"./usr/bin/zelvora-pos", "-rwxr-xr-x"},
      {std::string("./") + kDesktopEntry, "-rw-r--r--"},
      {std::string("./") + kMetainfo, "-rw-r--r--"},
      {"./usr/share/icons/hicolor/32x32/apps/sa.zelvora.pos.png", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/128x128/apps/sa.zelvora.pos.png", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/256x256/apps/sa.zelvora.pos.png", "-rw-r--r--"},
      {"./usr/share/man/man1/zelvora-pos.1.gz", "-rw-r--r--"},
      {"./usr/share/doc/zelvora-pos/copyright", "-rw-r--r--"},
      {"./usr/share/doc/zelvora-pos/changelog.gz", "-rw-r--r--"},
  };
  std::map<std::string, std::string> files;
  std::istringstream listing(run("dpkg-deb -c " + quote(deb_)).output);
  std::string mode, owner, size, date, time, path;
  while (listing >> mode >> owner >> size >> date >> time >> path) {
    EXPECT_EQ(owner, "root/root") << path;
    if (mode.starts_with('d')) {
      EXPECT_EQ(mode, "drwxr-xr-x") << path;
    } else {
      files[path] = mode;
    }
  }
  EXPECT_EQ(files, expected);

  // The program must not reach back into the machine it was built on.
  std::string program = read_text(contents() / "usr/bin/zelvora-pos");
  EXPECT_EQ(program.find(ZELVORA_SOURCE_DIR), std::string::npos);
  EXPECT_EQ(program.find(ZELVORA_BINARY_DIR), std::string::npos);

  // The licences of what it carries compiled in: the fonts and the page's libraries.
  std::string copyright = read_text(contents() / "usr/share/doc/zelvora-pos/copyright");
  for (const char* text :
       {"SIL OPEN FONT LICENSE Version 1.1", "Boutros International", "\nvue ",
        "\n@vue/runtime-core ", "\nvue-router ", "Permission is hereby granted"}) {
    EXPECT_NE(copyright.find(text), std::string::npos) << text;
  }
}

TEST_F(Package, DesktopEntryIconsAndMetainfoAgreeAndValidate) {
  Outcome desktop = run("desktop-file-validate " + quote(contents() / kDesktopEntry));
  EXPECT_EQ(desktop.status, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");
  Outcome metainfo = run("appstreamcli validate --no-net " + quote(contents() / kMetainfo));
  EXPECT_EQ(metainfo.status, 0) << metainfo.output;

  auto keys = desktop_keys(contents() / kDesktopEntry);
  EXPECT_EQ(keys["Name"], "ZELVORA POS");
  EXPECT_FALSE(keys["Name[ar]"].empty());
  EXPECT_EQ(keys["Categories"], "Office;Finance;");
  EXPECT_EQ(keys["StartupWMClass"], kIdentifier);
  EXPECT_TRUE(fs::exists(contents() / "usr/bin" / keys["Exec"])) << keys["Exec"];
  ASSERT_EQ(keys["Icon"], kIdentifier);
  for (int size : {32, 128, 256}) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    fs::path icon =
        contents() / "usr/share/icons/hicolor" / folder / "apps" / (keys["Icon"] + ".png");
    EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
  }
  std::string xml = read_text(contents() / kMetainfo);
  EXPECT_NE(xml.find("<id>sa.zelvora.pos</id>"), std::string::npos);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">sa.zelvora.pos.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(xml.find("<release version=\"0.1.0\""), std::string::npos);
}

TEST_F(Package, LintianReportsNoError) {
  if (!have("lintian")) FAIL() << "lintian is missing: scripts/setup.sh installs it";
  Outcome lintian = run("lintian --fail-on error " + quote(deb_));
  EXPECT_EQ(lintian.status, 0) << lintian.output;
  EXPECT_EQ(lintian.output.find("\nE: "), std::string::npos) << lintian.output;
}

TEST_F(Package, InstallsInAFreshRootRunsThereAndIsRemovedLeavingTheData) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run it under xvfb-run, as ctest does";
  fs::path root = work_->path() / "root";
  fs::path home = work_->path() / "home";
  fs::create_directories(root / "var/lib/dpkg/info");
  fs::create_directories(root / "var/lib/dpkg/updates");
  std::ofstream(root / "var/lib/dpkg/status").flush();
  fs::create_directories(home);
  // The root holds no libraries: the program uses this machine's, which the fields test checks
  // against the Depends field.
  std::string dpkg = "dpkg --root=" + quote(root) + " --force-not-root --force-depends ";
  Outcome install = run(dpkg + "-i " + quote(deb_));
  ASSERT_EQ(install.status, 0) << install.output;
  fs::path program = root / "usr/bin/zelvora-pos";
  ASSERT_TRUE(fs::exists(program));

  auto keys = desktop_keys(root / kDesktopEntry);
  fs::path data = home / ".local/share" / kIdentifier;
  {
    // A user who never ran it: a fresh home, nothing pointing elsewhere.
    window_driver::Program till(
        program, {"HOME=" + home.string(), "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                  "ZELVORA_DATA_DIR", "ZELVORA_WINDOW_SELF_TEST", "ZELVORA_WINDOW_SELF_TEST_LOCALE",
                  "ZELVORA_WINDOW_BENCH"});
    ASSERT_TRUE(till.started());
    ASSERT_TRUE(till.wait_for({"ZELVORA POS mounted"})) << till.output();

    window_driver::DisplayPtr display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display);
    Window window =
        window_driver::find_window(display.get(), DefaultRootWindow(display.get()), "ZELVORA POS");
    ASSERT_NE(window, 0u);
    // The desktop groups the running window with the entry (and its icon) by this class.
    auto [instance, window_class] = window_driver::window_class(display.get(), window);
    EXPECT_EQ(instance, keys["StartupWMClass"]);
    EXPECT_EQ(window_class, keys["StartupWMClass"]);

    std::this_thread::sleep_for(std::chrono::seconds(2));  // let the first route paint
    if (have("import")) {
      run("import -window root " + quote(fs::path(ZELVORA_BINARY_DIR) / "package-installed.png"));
    }
    window_driver::ask_to_close(display.get(), window);
    EXPECT_EQ(till.wait_exit(), 0) << till.output();
  }
  EXPECT_TRUE(fs::exists(data / "zelvora_pos_offline_v2.db")) << data;

  Outcome remove = run(dpkg + "-r " + std::string(kPackage));
  ASSERT_EQ(remove.status, 0) << remove.output;
  std::string left;
  if (fs::exists(root / "usr")) {
    for (const auto& entry : fs::recursive_directory_iterator(root / "usr")) {
      if (!entry.is_directory()) left += entry.path().string() + "\n";
    }
  }
  EXPECT_EQ(left, "") << "the removal left files behind";
  EXPECT_TRUE(fs::exists(data / "zelvora_pos_offline_v2.db"))
      << "removal must keep the user's data";
}

}  // namespace
