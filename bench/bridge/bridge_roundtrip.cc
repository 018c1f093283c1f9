// bridge_roundtrip [CALLS] [ROUNDS]: the round trip of `plugin:sql|select` "SELECT 1" and of a
// one-row insert, CALLS times each (10,000 by default), over the loopback transport (POST /ipc on
// one kept-alive connection) and the window transport (the page's own calls, on an Xvfb display of
// its own), beside their floors in the same run: the same statements run directly on sqlite3, a
// bare keep-alive HTTP echo on loopback (bench/floors/http_echo) and a bare WebKitGTK window that
// answers the same message with the same reply API (bench/floors/bare_window echo). ROUNDS (3)
// times each, program and floor in turn. Prints calls per second, mean, median and 99th percentile
// latency, and the ratio to the floor, of the means and of the medians (a loaded machine's stalls
// weigh on the means). The window's page clock ticks in whole milliseconds, so its
// calls are timed per batch of 100 and the percentiles are those of the batches' means. Build it
// in a release build for real numbers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/bench_child.hh"

namespace {

using namespace zelvora::bench;
using Json = nlohmann::json;

// The same statements the bridge runs, prepared per call as the SQL plugin does.
struct Direct {
  sqlite3* db = nullptr;
  explicit Direct(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;"
                     "CREATE TABLE bench (id INTEGER PRIMARY KEY, v TEXT)", nullptr, nullptr, nullptr);
  }
  ~Direct() { sqlite3_close(db); }
  void run(const char* sql, const char* text) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (text) sqlite3_bind_text(stmt, 1, text, -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
  }
};

// One kept-alive connection speaking POST /ipc.
struct IpcClient {
  int fd = -1;
  std::string host, token, buffer;

  IpcClient(int port, std::string bridge_token) : token(std::move(bridge_token)) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("connect");
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    host = "127.0.0.1:" + std::to_string(port);
  }
  ~IpcClient() { close(fd); }

  Json call(const std::string& cmd, const Json& args) {
    std::string body = Json{{"cmd", cmd}, {"args", args}}.dump();
    std::string request = "POST /ipc HTTP/1.1\r\nHost: " + host + "\r\nX-Zelvora-Token: " + token +
                          "\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      throw std::runtime_error("send");
    }
    for (;;) {
      auto end = buffer.find("\r\n\r\n");
      if (end != std::string::npos) {
        auto at = buffer.find("Content-Length: ");
        std::size_t length = std::stoul(buffer.substr(at + 16));
        if (buffer.size() >= end + 4 + length) {
          Json answer = Json::parse(buffer.substr(end + 4, length));
          buffer.erase(0, end + 4 + length);
          if (!answer.value("ok", false)) throw std::runtime_error(answer.value("error", "failed"));
          return answer["value"];
        }
      }
      char chunk[8192];
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) throw std::runtime_error("connection ended");
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
};

Stats measure(int calls, const std::function<void()>& call) {
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(calls));
  auto start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    auto t = Clock::now();
    call();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
  }
  return summarise(std::move(micros), std::chrono::duration<double>(Clock::now() - start).count());
}

// One line: the figures of `s` and, beside a floor, the ratio of the means.
void print(const std::string& path, const Stats& s, const Stats* floor) {
  std::printf("%-26s %10.0f %10.1f %10.1f %10.1f", path.c_str(), s.calls_per_second,
              1e6 / s.calls_per_second, s.median_us, s.p99_us);
  if (floor) std::printf(" %8.2fx %8.2fx", floor->calls_per_second / s.calls_per_second, s.median_us / floor->median_us);
  std::printf("\n");
}

const std::string kBinaryDir = ZELVORA_BINARY_DIR;
// ZELVORA_BIN names another build of the program (an earlier one, for a before and after).
const std::string kBinary = std::getenv("ZELVORA_BIN") ? std::getenv("ZELVORA_BIN") : kBinaryDir + "/zelvora-pos";
const Json kSelect = {{"db", "sqlite:bench.db"}, {"query", "SELECT 1"}, {"values", Json::array()}};
const Json kInsert = {{"db", "sqlite:bench.db"}, {"query", "INSERT INTO bench (v) VALUES (?)"}, {"values", {"x"}}};

// "PORT/?token=TOKEN" after the program's serving line.
IpcClient connect_to_program(Child& server) {
  auto address = server.wait_for("serving on http://127.0.0.1:", 30);
  auto token_at = address ? address->find("/?token=") : std::string::npos;
  if (token_at == std::string::npos) throw std::runtime_error("loopback: no serving line:\n" + server.text);
  return IpcClient(std::stoi(address->substr(0, token_at)), address->substr(token_at + 8));
}

struct Round {
  Stats loopback_select, loopback_insert, echo_http;
  std::optional<Stats> window_select, window_insert, echo_window;
};

Stats stats_of(const std::string& line) {
  Json j = Json::parse(line);
  return Stats{j["calls_per_second"], j["median_us"], j["p99_us"]};
}

Round run_round(RunCleanup& cleanup, int calls, const std::string* display) {
  Round round;
  auto loopback_dir = fresh_folder(cleanup, "zelvora-bench-loopback-");
  {
    Child server(cleanup, {kBinary, "--serve"},
                 {"ZELVORA_DATA_DIR=" + loopback_dir.string(), "ASAN_OPTIONS=detect_leaks=0"});
    IpcClient client = connect_to_program(server);
    client.call("plugin:sql|load", {{"db", "sqlite:bench.db"}});
    client.call("plugin:sql|execute", {{"db", "sqlite:bench.db"},
                                       {"query", "CREATE TABLE bench (id INTEGER PRIMARY KEY, v TEXT)"},
                                       {"values", Json::array()}});
    round.loopback_select = measure(calls, [&] { client.call("plugin:sql|select", kSelect); });
    round.loopback_insert = measure(calls, [&] { client.call("plugin:sql|execute", kInsert); });
  }
  cleanup.remove_folder(loopback_dir);
  {
    Child echo(cleanup, {kBinaryDir + "/bench/floors/http_echo"}, {});
    auto port = echo.wait_for("FLOOR serving on ", 30);
    if (!port) throw std::runtime_error("http_echo: no serving line");
    IpcClient client(std::stoi(*port), "none");
    round.echo_http = measure(calls, [&] { client.call("plugin:sql|select", kSelect); });
  }
  if (!display) return round;

  auto window_dir = fresh_folder(cleanup, "zelvora-bench-window-");
  {
    Child window(cleanup, {kBinary},
                 {"DISPLAY=" + *display, "ZELVORA_DATA_DIR=" + window_dir.string(),
                  "ZELVORA_WINDOW_BENCH=" + std::to_string(calls), "ASAN_OPTIONS=detect_leaks=0"});
    if (window.wait_for("ZELVORA bench insert ", 600)) {
      round.window_select = stats_of(*window.after("ZELVORA bench select "));
      round.window_insert = stats_of(*window.after("ZELVORA bench insert "));
    } else {
      std::fprintf(stderr, "window: no bench lines:\n%s\n", window.text.c_str());
    }
  }
  cleanup.remove_folder(window_dir);
  {
    Child echo(cleanup, {kBinaryDir + "/bench/floors/bare_window", "echo", std::to_string(calls)},
               {"DISPLAY=" + *display});
    if (auto line = echo.wait_for("FLOOR echo ", 600)) {
      round.echo_window = stats_of(*line);
    } else {
      std::fprintf(stderr, "bare window: no echo line:\n%s\n", echo.text.c_str());
    }
  }
  return round;
}

// The round whose ratio to its own floor is the median one, so a figure and its floor are always
// from the same moment of a loaded machine.
template <class Pick>
const Round* median_round(const std::vector<Round>& rounds, Pick ratio) {
  std::vector<const Round*> usable;
  for (const auto& r : rounds) {
    if (ratio(r)) usable.push_back(&r);
  }
  if (usable.empty()) return nullptr;
  std::sort(usable.begin(), usable.end(), [&](auto* a, auto* b) { return *ratio(*a) < *ratio(*b); });
  return usable[usable.size() / 2];
}

int run(RunCleanup& cleanup, int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::printf("%d calls each, %d rounds; latency in microseconds; ratio = floor's calls/s / path's\n",
              calls, rounds);

  auto direct_dir = fresh_folder(cleanup, "zelvora-bench-direct-");
  Stats direct_select, direct_insert;
  {
    Direct direct(direct_dir / "bench.db");
    direct_select = measure(calls, [&] { direct.run("SELECT 1", nullptr); });
    direct_insert = measure(calls, [&] { direct.run("INSERT INTO bench (v) VALUES (?)", "x"); });
  }
  cleanup.remove_folder(direct_dir);

  std::optional<Display> display;
  if (have_xvfb()) display.emplace(cleanup);
  std::vector<Round> all;
  for (int i = 0; i < rounds; ++i) all.push_back(run_round(cleanup, calls, display ? &display->name : nullptr));

  std::printf("%-26s %10s %10s %10s %10s %9s %9s\n", "path", "calls/s", "mean", "median", "p99", "ratio", "(median)");
  print("direct select", direct_select, nullptr);
  print("direct insert", direct_insert, nullptr);
  auto ratio = [](const Stats& path, const Stats& floor) { return floor.calls_per_second / path.calls_per_second; };
  if (auto* r = median_round(all, [&](const Round& x) { return std::optional(ratio(x.loopback_select, x.echo_http)); })) {
    print("floor: bare HTTP echo", r->echo_http, nullptr);
    print("loopback select", r->loopback_select, &r->echo_http);
    print("loopback insert", r->loopback_insert, &direct_insert);
  }
  auto window_ratio = [&](const Round& x) -> std::optional<double> {
    if (!x.window_select || !x.echo_window) return std::nullopt;
    return ratio(*x.window_select, *x.echo_window);
  };
  if (auto* r = median_round(all, window_ratio)) {
    print("floor: bare window echo", *r->echo_window, nullptr);
    print("window select", *r->window_select, &*r->echo_window);
    print("window insert", *r->window_insert, &direct_insert);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::printf("round %zu ratios: loopback %.2fx", i + 1, ratio(all[i].loopback_select, all[i].echo_http));
    if (auto w = window_ratio(all[i])) std::printf(", window %.2fx", *w);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return zelvora::bench::bench_main("bridge_roundtrip", argc, argv, run); }
