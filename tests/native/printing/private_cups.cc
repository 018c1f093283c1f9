/*
 * Runs a throwaway cupsd through a bash script and reads back what its queues received. The
 * constructor makes a temporary folder, points CUPS_SERVER and the client library at a socket
 * inside it, and starts the server; the destructor stops it and removes the folder. That setting
 * belongs to the process, not to the object, so tests must use one instance at a time.
 */
#include "private_cups.hh"

#include <cups/cups.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zelvora::printing::testing {
namespace {

const std::filesystem::path kScript =
    std::filesystem::path(ZELVORA_SOURCE_DIR) / "tests/native/printing/private_cups.sh";

// A hang guard for the queue to drain, not a speed goal.
constexpr auto kDrainLimit = std::chrono::seconds(30);

}  // namespace

// argv must hold at least the program name, which is looked up on PATH. The pointers borrow from
// argv, which outlives the wait. A failed spawn, a failed wait and death by a signal all give -1,
// so a caller only has to compare with 0.
int run_tool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PrivateCups::PrivateCups(const std::vector<std::string>& queues) {
  // mkdtemp overwrites the X's in place, so the string must be writable and holds the real folder
  // name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvora-cups-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  const std::string socket = (dir_ / "run/cups.sock").string();
  // Before cupsd starts, so the tools the script runs talk to it too.
  setenv("CUPS_SERVER", socket.c_str(), 1);
  std::vector<std::string> argv{"bash", kScript.string(), "start", dir_.string()};
  argv.insert(argv.end(), queues.begin(), queues.end());
  // Set before the script runs, because stop() does nothing while this is false. A constructor
  // that throws gets no destructor call, so the failure branch must stop a half-started server
  // itself.
  running_ = true;
  if (run_tool(argv) != 0) {
    stop();
    throw std::runtime_error("private cupsd did not start");
  }
  // The environment serves the child tools; this call replaces the server an earlier instance set
  // in this process.
  cupsSetServer(socket.c_str());
}

PrivateCups::~PrivateCups() {
  stop();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void PrivateCups::stop() {
  // Lets a test stop the server itself and the destructor call this again without running the
  // script twice.
  if (!running_) return;
  running_ = false;
  run_tool({"bash", kScript.string(), "stop", dir_.string()});
}

void PrivateCups::admin(const std::vector<std::string>& argv) const {
  if (run_tool(argv) != 0) throw std::runtime_error("CUPS tool failed: " + argv.front());
}

std::vector<QueuedJob> PrivateCups::jobs(const std::string& queue, bool active) const {
  cups_job_t* list = nullptr;
  // The 0 asks for the jobs of all users, not just the current one.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.c_str(), 0,
                                 active ? CUPS_WHICHJOBS_ACTIVE : CUPS_WHICHJOBS_ALL);
  std::vector<QueuedJob> out;
  // Titles are copied before cupsFreeJobs releases them, and a null title becomes "" since
  // std::string can't be built from null.
  for (int i = 0; i < count; ++i) out.push_back({list[i].id, list[i].title ? list[i].title : ""});
  cupsFreeJobs(count, list);
  return out;
}

// Polls every 20 ms until the queue has no active job, and only then reads the file, so a job
// still being written isn't read halfway. A file that can't be opened gives an empty result.
std::vector<std::uint8_t> PrivateCups::delivered(const std::string& queue) const {
  const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  while (!jobs(queue, true).empty()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("queue did not drain");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(dir_ / "out" / (queue + ".bin"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zelvora::printing::testing
