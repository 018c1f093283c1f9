// A real SIP peer for tests: sipp (Debian's sip-tester) started on loopback with a scenario,
// bounded by its own -timeout, and ended by the test that started it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvora::testing {

inline std::string sipp_scenario(const std::string& name) {
  return std::string(ZELVORA_SOURCE_DIR) + "/tests/native/softphone/sipp/" + name;
}

// A scenario written from a template with each @NAME@ replaced; kept in the temp folder.
inline std::string sipp_scenario_from(const std::string& template_name,
                                      const std::vector<std::pair<std::string, std::string>>& values) {
  std::ifstream in(sipp_scenario(template_name));
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::string tag;
  for (const auto& [name, value] : values) {
    const std::string key = "@" + name + "@";
    for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    tag += "_" + value.substr(0, 4);
  }
  for (char& c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const auto path = std::filesystem::temp_directory_path() /
                    ("zelvora_sipp_" + std::to_string(getpid()) + tag + ".xml");
  std::ofstream(path) << s;
  return path.string();
}

inline std::string sipp_scenario_for_code(const std::string& template_name, int code) {
  return sipp_scenario_from(template_name, {{"CODE", std::to_string(code)}});
}

// True when nobody holds UDP `port` on `ip` right now.
inline bool udp_port_free(int port, const char* ip = "127.0.0.1") {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, ip, &a.sin_addr);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

// A free UDP port on `ip`, below the kernel's ephemeral range: a port the kernel handed out and
// took back can be handed to the next process binding port 0 (another test's engine or media)
// before sipp binds it. `width` ports from the answer on are free (sipp's media takes several).
// Ports are picked before anyone binds them, so a process never hands out one port twice.
inline int free_udp_port(const char* ip = "127.0.0.1", int width = 1, bool even = false) {
  static std::mutex lock;
  static std::set<int> handed_out;
  static std::mt19937 pick{std::random_device{}()};
  constexpr int kLow = 20000, kHigh = 32000;  // under 32768, the usual start of that range
  const std::lock_guard<std::mutex> guard(lock);
  for (int attempt = 0; attempt < 500; ++attempt) {
    int p = kLow + static_cast<int>(pick() % (kHigh - kLow - width));
    if (even) p &= ~1;
    bool free = true;
    for (int k = 0; k < width && free; ++k) free = !handed_out.count(p + k) && udp_port_free(p + k, ip);
    if (!free) continue;
    for (int k = 0; k < width; ++k) handed_out.insert(p + k);
    return p;
  }
  return kLow;
}

// An even port for sipp's RTP echo with the three above it free too (sipp also binds the
// next ones for RTCP and video).
inline int free_media_port(const char* ip = "127.0.0.1") { return free_udp_port(ip, 4, true); }

class SippPeer {
 public:
  // Runs sipp with `args` (after the program name); its screen goes to /dev/null.
  explicit SippPeer(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"sipp"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"-nostdin", "-timeout", "30s", "-timeout_error"});
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      if (!std::getenv("ZELVORA_SIPP_VERBOSE")) dup2(null, 2);
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("sipp", argv.data());
      _exit(127);
    }
    wait_listening(value_after(args, "-i", "127.0.0.1"), value_after(args, "-p", ""));
    // A sipp that cannot bind its ports ends at once; give it a moment to show that.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until && !exited_) {
      reap(WNOHANG);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // False when sipp could not bind a port it was given (another process took it meanwhile).
  bool started() const { return !(exited_ && exit_code_ == kBindFailure); }
  ~SippPeer() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  SippPeer(const SippPeer&) = delete;
  SippPeer& operator=(const SippPeer&) = delete;

  // sipp's exit code once it ended by itself within `limit`; -1 when it had to be stopped.
  int wait_exit(std::chrono::seconds limit = std::chrono::seconds(25)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!exited_ && std::chrono::steady_clock::now() < until) {
      reap(WNOHANG);
      if (!exited_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return exited_ ? exit_code_ : -1;
  }

 private:
  static std::string value_after(const std::vector<std::string>& args, const char* flag,
                                 const char* fallback) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == flag) return args[i + 1];
    return fallback;
  }

  // Until sipp holds its SIP port (our own bind then fails), bounded; a caller with no -p
  // gets a short grace instead.
  static void wait_listening(const std::string& ip, const std::string& port) {
    if (port.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
      close(fd);
      if (taken) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  static constexpr int kBindFailure = 254;  // sipp's exit status when a socket cannot be bound

  void reap(int options) {
    int status = 0;
    if (waitpid(pid_, &status, options) != pid_) return;
    exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
};

// Starts sipp, picking fresh ports again when another process took one before sipp bound it.
template <class Args>
std::unique_ptr<SippPeer> started_peer(Args args_with_fresh_ports) {
  for (int attempt = 0;; ++attempt) {
    auto peer = std::make_unique<SippPeer>(args_with_fresh_ports());
    if (peer->started() || attempt == 4) return peer;
  }
}

// The scripted PBX on `ip`:`port` (`port` is picked again if it was taken): registrar, and callee
// refusing user "busy" and answering anyone else, echoing RTP; with `one_call` it exits 0 after
// one call went as scripted.
inline std::unique_ptr<SippPeer> pbx_peer(int& port, const char* ip = "127.0.0.1",
                                          bool one_call = false) {
  bool first = true;
  return started_peer([&] {
    if (!first) port = free_udp_port(ip);
    first = false;
    std::vector<std::string> args = {"-sf", sipp_scenario("pbx.xml"), "-i", ip,
                                     "-p", std::to_string(port), "-mp",
                                     std::to_string(free_media_port(ip)), "-rtp_echo"};
    if (one_call) args.insert(args.end(), {"-m", "1"});
    return args;
  });
}

// One call from `ip` running `scenario` as user `user` towards our SIP port on loopback.
inline std::unique_ptr<SippPeer> caller_peer(const std::string& scenario, const char* user,
                                             int sip_port, const char* ip = "127.0.0.1") {
  return started_peer([&] {
    return std::vector<std::string>{
        "-sf", scenario, "-i", ip, "-p", std::to_string(free_udp_port(ip)), "-mp",
        std::to_string(free_media_port(ip)), "-rtp_echo", "-s", user,
        "127.0.0.1:" + std::to_string(sip_port), "-m", "1"};
  });
}

// Waits (bounded) until `done` holds; answers whether it did.
template <class Pred>
bool eventually(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace zelvora::testing
