// bridge_roundtrip [CALLS]: the round trip of `plugin:sql|select` "SELECT 1" and of a one-row
// insert, CALLS times each (10,000 by default), over the loopback transport (POST /ipc on one
// kept-alive connection) and the window transport (the page's own calls, on an Xvfb display of its own), against
// the same statements run directly on sqlite3 here. Prints calls per second, median and 99th
// percentile latency, and the ratio bridge/direct. Build it in a release build for real numbers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_cleanup.hh"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using zelvora::bench::RunCleanup;

struct Stats {
  double calls_per_second = 0;
  double median_us = 0;
  double p99_us = 0;
};

Stats summarise(std::vector<double> micros, double total_seconds) {
  std::sort(micros.begin(), micros.end());
  Stats stats;
  stats.calls_per_second = static_cast<double>(micros.size()) / total_seconds;
  stats.median_us = micros[micros.size() / 2];
  stats.p99_us = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  return stats;
}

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

// A child process with its output on a pipe, leading a process group of its own that is ended
// whole when it goes (the window's web processes included).
struct Child {
  RunCleanup& cleanup;
  pid_t pid = -1;
  int out = -1;
  std::string text;

  // With `quiet`, standard error goes to /dev/null and only standard output is read.
  Child(RunCleanup& owner, std::vector<std::string> argv, std::vector<std::string> extra_env,
        bool quiet = false)
      : cleanup(owner) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    out = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    }
    pid = cleanup.spawn(argv, RunCleanup::environment_with(extra_env), &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid < 0) {
      close(out);
      throw std::runtime_error("cannot start " + argv[0]);
    }
  }
  ~Child() {
    cleanup.end_group(pid);
    close(out);
  }
  // Reads until a whole line holds `marker`; what follows the marker on that line, or nothing
  // after `seconds`.
  std::optional<std::string> wait_for(const std::string& marker, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (auto found = after(marker)) return found;
      pollfd item{out, POLLIN, 0};
      if (poll(&item, 1, 200) > 0) {
        char buffer[4096];
        ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return std::nullopt;
  }
  std::optional<std::string> after(const std::string& marker) const {
    auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    auto end = text.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(at + marker.size(), end - at - marker.size());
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

void print(const char* transport, const char* statement, const Stats& s, const Stats* direct) {
  std::printf("%-9s %-9s %12.0f %12.1f %12.1f %12.1f", transport, statement, s.calls_per_second,
              1e6 / s.calls_per_second, s.median_us, s.p99_us);
  if (direct) std::printf(" %10.1fx", direct->calls_per_second / s.calls_per_second);
  std::printf("\n");
}

std::filesystem::path fresh_folder(RunCleanup& cleanup, const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  cleanup.add_folder(dir);
  return dir;
}

const std::string kBinary = std::string(ZELVORA_BINARY_DIR) + "/zelvora-pos";
const Json kSelect = {{"db", "sqlite:bench.db"}, {"query", "SELECT 1"}, {"values", Json::array()}};
const Json kInsert = {{"db", "sqlite:bench.db"}, {"query", "INSERT INTO bench (v) VALUES (?)"}, {"values", {"x"}}};

int run(RunCleanup& cleanup, int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 10000;
  // The web view rounds performance.now() to whole milliseconds, so the window's median and p99
  // are coarse; its mean (from calls per second) is exact.
  std::printf("%d calls each; latency in microseconds; ratio = bridge mean / direct mean\n", calls);
  std::printf("%-9s %-9s %12s %12s %12s %12s %11s\n", "transport", "statement", "calls/s", "mean", "median",
              "p99", "ratio");

  auto direct_dir = fresh_folder(cleanup, "zelvora-bench-direct-");
  Stats direct_select, direct_insert;
  {
    Direct direct(direct_dir / "bench.db");
    direct_select = measure(calls, [&] { direct.run("SELECT 1", nullptr); });
    direct_insert = measure(calls, [&] { direct.run("INSERT INTO bench (v) VALUES (?)", "x"); });
  }
  print("direct", "select", direct_select, nullptr);
  print("direct", "insert", direct_insert, nullptr);

  auto loopback_dir = fresh_folder(cleanup, "zelvora-bench-loopback-");
  {
    Child server(cleanup, {kBinary, "--serve"}, {"ZELVORA_DATA_DIR=" + loopback_dir.string(), "ASAN_OPTIONS=detect_leaks=0"});
    auto address = server.wait_for("serving on http://127.0.0.1:", 30);  // "PORT/?token=TOKEN"
    auto token_at = address ? address->find("/?token=") : std::string::npos;
    if (token_at == std::string::npos) {
      std::fprintf(stderr, "loopback: no serving line:\n%s\n", server.text.c_str());
      return 1;
    }
    IpcClient client(std::stoi(address->substr(0, token_at)), address->substr(token_at + 8));
    client.call("plugin:sql|load", {{"db", "sqlite:bench.db"}});
    client.call("plugin:sql|execute", {{"db", "sqlite:bench.db"},
                                       {"query", "CREATE TABLE bench (id INTEGER PRIMARY KEY, v TEXT)"},
                                       {"values", Json::array()}});
    print("loopback", "select", measure(calls, [&] { client.call("plugin:sql|select", kSelect); }), &direct_select);
    print("loopback", "insert", measure(calls, [&] { client.call("plugin:sql|execute", kInsert); }), &direct_insert);
  }

  if (std::system("command -v Xvfb >/dev/null 2>&1") == 0) {
    // Xvfb picks a free display and writes its number; it is stopped after the window.
    Child display(cleanup, {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  {}, true);
    auto number = display.wait_for("", 30);
    if (!number || number->empty()) {
      std::fprintf(stderr, "window: Xvfb gave no display\n");
      return 1;
    }
    auto window_dir = fresh_folder(cleanup, "zelvora-bench-window-");
    Child window(cleanup, {kBinary},
                 {"DISPLAY=:" + *number, "ZELVORA_DATA_DIR=" + window_dir.string(),
                  "ZELVORA_WINDOW_BENCH=" + std::to_string(calls), "ASAN_OPTIONS=detect_leaks=0"});
    if (window.wait_for("ZELVORA bench insert ", 600)) {
      for (const char* which : {"select", "insert"}) {
        Json j = Json::parse(*window.after(std::string("ZELVORA bench ") + which + " "));
        Stats s{j["calls_per_second"], j["median_us"], j["p99_us"]};
        print("window", which, s, std::string(which) == "select" ? &direct_select : &direct_insert);
      }
    } else {
      std::fprintf(stderr, "window: no bench lines:\n%s\n", window.text.c_str());
    }
    cleanup.remove_folder(window_dir);
  }
  cleanup.remove_folder(direct_dir);
  cleanup.remove_folder(loopback_dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RunCleanup cleanup;
  try {
    return run(cleanup, argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bridge_roundtrip: %s\n", e.what());
    return 1;
  }
}
