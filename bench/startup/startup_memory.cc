// startup_memory [RUNS]: how long the window takes from its start to the first frame that shows a
// page, and how much memory it holds once signed in, beside a bare WebKitGTK window showing a small
// right-to-left page (bench/floors/bare_window page), in the same run on an Xvfb display of its
// own. RUNS (5) starts of each, in turn:
//   first start   a fresh data folder, to the set-up page painted;
//   start         a data folder that was set up (signed out), to the sign-in page painted;
// and memory: the proportional set size (PSS; RSS beside it) of the program with its web
// processes 2 s after sign-in, against the bare window's 2 s after its page painted.
// Prints medians and the ratios, the part of each start spent in the page, from its navigation
// to its painted frame, and where each start's time went: the seconds from the start to the page's
// navigation, its script running ("WebView ready"), the schema step done ("SQLite ready"), the
// application mounted and the painted frame. The bare window has the program's window size.
// Build it in a release build for real numbers.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "config/app_identity.hh"
#include "support/bench_child.hh"

namespace {

using namespace zelvora::bench;
namespace fs = std::filesystem;

const std::string kBinaryDir = ZELVORA_BINARY_DIR;
// ZELVORA_BIN names another build of the program (an earlier one, for a before and after).
const std::string kBinary = std::getenv("ZELVORA_BIN") ? std::getenv("ZELVORA_BIN") : kBinaryDir + "/zelvora-pos";
const std::string kBareWindow = kBinaryDir + "/bench/floors/bare_window";

// The bare window showing its page at the program's window size.
std::vector<std::string> bare_page() {
  return {kBareWindow, "page", std::to_string(zelvora::config::kMainWindow.width),
          std::to_string(zelvora::config::kMainWindow.height)};
}
constexpr int kPatience = 120;
constexpr auto kSettle = std::chrono::seconds(2);

// The probe for `step` (see start_probe.js), written into `folder`.
fs::path probe(const fs::path& folder, const std::string& step) {
  std::ifstream in(std::string(ZELVORA_BENCH_DIR) + "/startup/start_probe.js");
  std::ostringstream text;
  text << "var zelvoraBenchStep = '" << step << "';\n" << in.rdbuf();
  fs::path file = folder / ("probe-" + step + ".js");
  std::ofstream(file) << text.str();
  return file;
}

struct Memory {
  double pss_mb = 0;
  double rss_mb = 0;
};

// The process `root` and every process below it (the window's web processes).
std::vector<pid_t> process_tree(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, parent)
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    parents.emplace_back(std::stoi(name), parent);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (auto [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

Memory memory_of(pid_t root) {
  Memory total;
  for (pid_t pid : process_tree(root)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    double kb = 0;
    std::string unit;
    std::string line;
    while (std::getline(rollup, line)) {
      std::istringstream fields(line);
      fields >> key >> kb >> unit;
      if (key == "Pss:") total.pss_mb += kb / 1024;
      if (key == "Rss:") total.rss_mb += kb / 1024;
    }
  }
  return total;
}

// Seconds from a start to each of its steps.
struct Splits {
  double navigation = 0, script = 0, database = 0, mounted = 0, painted = 0;
};

struct Figures {
  std::vector<Splits> floor_splits, first_splits, start_splits;
  std::vector<double> floor_paint, first_start, start;
  std::vector<double> floor_page, first_page, start_page;  // in the page, from its navigation
  std::vector<Memory> floor_memory, memory;
};

std::vector<std::string> program_env(const std::string& display, const fs::path& data, const fs::path& probe_file) {
  return {"DISPLAY=" + display, "ZELVORA_DATA_DIR=" + data.string(), "ZELVORA_WINDOW_BENCH=0",
          "ZELVORA_WINDOW_PROBE=" + probe_file.string(), "ASAN_OPTIONS=detect_leaks=0"};
}

// The page's own figure on its painted line, in seconds.
double page_seconds(const Child& child, const std::string& marker) {
  auto ms = child.after(marker);
  return ms ? std::atof(ms->c_str()) / 1000 : 0;
}

// The steps of a start that painted at `painted` seconds, `page` of them in the page.
Splits splits_of(const Child& child, double painted, double page) {
  auto at = [&](const char* marker) { return child.seconds_at(marker).value_or(0); };
  return {painted - page, at("WebView ready:"), at("SQLite ready"), at("ZELVORA POS mounted"), painted};
}

std::optional<double> need(std::optional<double> seconds, const Child& child, const char* what) {
  if (!seconds) std::fprintf(stderr, "%s: no line\n%s\n", what, child.text.c_str());
  return seconds;
}

void one_round(RunCleanup& cleanup, const std::string& display, const fs::path& work, int round, Figures& f) {
  {
    Child bare(cleanup, bare_page(), {"DISPLAY=" + display});
    if (auto s = need(bare.seconds_to("FLOOR painted", kPatience), bare, "bare window")) {
      f.floor_paint.push_back(*s);
      f.floor_page.push_back(page_seconds(bare, "FLOOR painted "));
      f.floor_splits.push_back({*s - f.floor_page.back(), 0, 0, 0, *s});
      std::this_thread::sleep_for(kSettle);
      f.floor_memory.push_back(memory_of(bare.pid));
    }
  }
  // A fresh folder each round: set up, then signed out for the starts that follow.
  const fs::path data = work / ("data-" + std::to_string(round));
  fs::create_directories(data);
  {
    Child first(cleanup, {kBinary}, program_env(display, data, probe(work, "setup")));
    if (auto s = need(first.seconds_to("ZELVORA bench painted setup", kPatience), first, "first start")) {
      f.first_start.push_back(*s);
      f.first_page.push_back(page_seconds(first, "ZELVORA bench painted setup "));
      f.first_splits.push_back(splits_of(first, *s, f.first_page.back()));
    }
    if (!first.wait_for("ZELVORA bench signed-out", kPatience)) {
      std::fprintf(stderr, "set-up: never signed out\n%s\n", first.text.c_str());
      return;
    }
  }
  {
    Child start(cleanup, {kBinary}, program_env(display, data, probe(work, "paint")));
    if (auto s = need(start.seconds_to("ZELVORA bench painted login", kPatience), start, "start")) {
      f.start.push_back(*s);
      f.start_page.push_back(page_seconds(start, "ZELVORA bench painted login "));
      f.start_splits.push_back(splits_of(start, *s, f.start_page.back()));
    }
  }
  {
    Child signin(cleanup, {kBinary}, program_env(display, data, probe(work, "signin")));
    if (signin.wait_for("ZELVORA bench signed-in", kPatience)) {
      std::this_thread::sleep_for(kSettle);
      f.memory.push_back(memory_of(signin.pid));
    } else {
      std::fprintf(stderr, "sign-in: never signed in\n%s\n", signin.text.c_str());
    }
  }
  // Signed in again, so the next start of this folder would skip sign-in: start afresh.
  cleanup.remove_folder(data);
}

double median_pss(const std::vector<Memory>& list) {
  std::vector<double> v;
  for (const auto& m : list) v.push_back(m.pss_mb);
  return median_of(v);
}
double median_rss(const std::vector<Memory>& list) {
  std::vector<double> v;
  for (const auto& m : list) v.push_back(m.rss_mb);
  return median_of(v);
}

void splits_line(const char* what, const std::vector<Splits>& list) {
  if (list.empty()) return;
  auto median = [&](double Splits::*step) {
    std::vector<double> v;
    for (const auto& one : list) v.push_back(one.*step);
    return median_of(v);
  };
  std::printf("  %-14s navigation %.3f", what, median(&Splits::navigation));
  if (median(&Splits::script) > 0) {
    std::printf("  web view ready %.3f  database ready %.3f  mounted %.3f", median(&Splits::script),
                median(&Splits::database), median(&Splits::mounted));
  }
  std::printf("  painted %.3f s\n", median(&Splits::painted));
}

void line(const char* path, const std::vector<double>& values, double floor, const char* unit, double scale) {
  if (values.empty()) {
    std::printf("%-34s %10s\n", path, "failed");
    return;
  }
  const double m = median_of(values);
  std::printf("%-34s %10.3f %-3s", path, m * scale, unit);
  if (floor > 0) std::printf(" %8.2fx", m / floor);
  std::printf("   (each: ");
  for (double v : values) std::printf("%.3f ", v * scale);
  std::printf(")\n");
}

int run(RunCleanup& cleanup, int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!have_xvfb()) {
    std::fprintf(stderr, "startup_memory: needs Xvfb\n");
    return 1;
  }
  Display display(cleanup);
  const fs::path work = fresh_folder(cleanup, "zelvora-bench-startup-");
  {
    // A first start of any web view on a machine fills caches (fonts, shaders): not counted.
    Child warm(cleanup, bare_page(), {"DISPLAY=" + display.name});
    warm.wait_for("FLOOR painted", kPatience);
  }
  Figures f;
  for (int i = 0; i < runs; ++i) one_round(cleanup, display.name, work, i, f);

  std::printf("%d runs each; medians; ratio = path / floor\n", runs);
  const double floor_paint = median_of(f.floor_paint);
  line("floor: bare window painted", f.floor_paint, 0, "s", 1);
  line("start to sign-in painted", f.start, floor_paint, "s", 1);
  line("first start to set-up painted", f.first_start, floor_paint, "s", 1);
  line("  of which in the page: floor", f.floor_page, 0, "s", 1);
  line("  of which in the page: sign-in", f.start_page, 0, "s", 1);
  line("  of which in the page: set-up", f.first_page, 0, "s", 1);
  std::printf("where the time went (medians, seconds from the start):\n");
  splits_line("floor", f.floor_splits);
  splits_line("sign-in", f.start_splits);
  splits_line("set-up", f.first_splits);
  const double floor_pss = median_pss(f.floor_memory);
  std::printf("%-34s %10.1f MB PSS (%.1f MB RSS)\n", "floor: bare window memory", floor_pss, median_rss(f.floor_memory));
  if (!f.memory.empty()) {
    const double pss = median_pss(f.memory);
    std::printf("%-34s %10.1f MB PSS %8.2fx  (%.1f MB RSS)\n", "memory after sign-in", pss, pss / floor_pss,
                median_rss(f.memory));
  }
  cleanup.remove_folder(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return zelvora::bench::bench_main("startup_memory", argc, argv, run); }
