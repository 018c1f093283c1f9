// sale_window [SALES]: the sale screen in the real window (WebKitGTK on an Xvfb display of its
// own), as a cashier has it: from the confirm click of a 10-line cash sale (printing and the drawer
// off) on a shop of 20,000 products until the toast is in the page and until the frame that draws
// it begins (its paint follows in that frame), with the page's calls per sale; beside, timed in the same window, one
// call committing one row (the sale's floor), one SELECT 1 and one frame. The page's side is
// sale_probe.js. Build it in a release build for real numbers.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/bench_child.hh"

namespace {

using namespace zelvora::bench;
namespace fs = std::filesystem;

const std::string kBinaryDir = ZELVORA_BINARY_DIR;
// ZELVORA_BIN names another build of the program (an earlier one, for a before and after).
const std::string kBinary = std::getenv("ZELVORA_BIN") ? std::getenv("ZELVORA_BIN") : kBinaryDir + "/zelvora-pos";
constexpr int kPatience = 300;
constexpr double kSaleGoalMs = 4;

fs::path probe(const fs::path& folder, int sales) {
  std::ifstream in(std::string(ZELVORA_BENCH_DIR) + "/pos/sale_probe.js");
  std::ostringstream text;
  text << "var zelvoraBenchSales = " << sales << ";\n" << in.rdbuf();
  fs::path file = folder / "sale_probe.js";
  std::ofstream(file) << text.str();
  return file;
}

struct Sale {
  double dom = 0, frame = 0, calls = 0;
};

std::vector<Sale> sales_in(const std::string& text) {
  std::vector<Sale> out;
  const std::string marker = "ZELVORA bench sale ";
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    Sale s;
    if (std::sscanf(text.c_str() + at + marker.size(), "%lf %lf %lf", &s.dom, &s.frame, &s.calls) == 3) out.push_back(s);
  }
  return out;
}

void line(const char* what, std::vector<double> values, double floor) {
  std::sort(values.begin(), values.end());
  const double p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
  std::printf("%-44s median %7.2f ms  p99 %7.2f ms  best %7.2f ms", what, median_of(values), p99, values.front());
  if (floor > 0) std::printf("  %6.2fx the floor", median_of(values) / floor);
  std::printf("\n");
}

int run(RunCleanup& cleanup, int argc, char** argv) {
  const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  if (!have_xvfb()) {
    std::fprintf(stderr, "sale_window: needs Xvfb\n");
    return 1;
  }
  Display display(cleanup);
  const fs::path work = fresh_folder(cleanup, "zelvora-bench-sale-window-");
  const fs::path data = work / "data";
  fs::create_directories(data);
  Child program(cleanup, {kBinary},
                {"DISPLAY=" + display.name, "ZELVORA_DATA_DIR=" + data.string(), "ZELVORA_WINDOW_BENCH=0",
                 "ZELVORA_WINDOW_PROBE=" + probe(work, sales).string(), "ASAN_OPTIONS=detect_leaks=0"});
  auto floor = program.wait_for("ZELVORA bench floor ", kPatience);
  if (!floor || !program.wait_for("ZELVORA bench done", kPatience)) {
    std::fprintf(stderr, "sale_window: the probe did not finish\n%s\n", program.text.c_str());
    return 1;
  }
  // ZELVORA_BENCH_VERBOSE=1: the page's console too (what a probe of one's own logs).
  if (std::getenv("ZELVORA_BENCH_VERBOSE")) std::fputs(program.text.c_str(), stdout);
  double commit = 0, select = 0, frame = 0;
  std::sscanf(floor->c_str(), "%lf %lf %lf", &commit, &select, &frame);
  // The first sale of a screen warms its code paths: not counted.
  auto all = sales_in(program.text);
  if (all.size() > 1) all.erase(all.begin());
  std::vector<double> dom, drawn;
  double calls = 0;
  for (const auto& s : all) {
    dom.push_back(s.dom);
    drawn.push_back(s.frame);
    calls += s.calls;
  }
  std::printf("%zu sales of 10 lines in the window, 20,000 products, printing off\n", all.size());
  std::printf("floor (means): one call committing one row %.3f ms, one SELECT 1 %.3f ms, one frame %.2f ms\n", commit, select, frame);
  line("confirm -> toast in the page", dom, commit);
  line("confirm -> the frame that draws the toast", drawn, commit);
  std::printf("%.2f calls per confirm\n", all.empty() ? 0.0 : calls / static_cast<double>(all.size()));
  // The toast's goal: twice the 4 ms a sale may take through the bridge (bench/sales).
  if (!dom.empty()) {
    const double goal = 2 * kSaleGoalMs;
    std::printf("goal %.0f ms median to the toast in the page: %s\n", goal, median_of(dom) <= goal ? "met" : "MISSED");
  }
  cleanup.remove_folder(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return zelvora::bench::bench_main("sale_window", argc, argv, run); }
