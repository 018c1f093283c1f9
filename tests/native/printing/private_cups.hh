// A private CUPS server for one test: its own cupsd (private_cups.sh) in a temporary folder,
// raw queues whose jobs land byte for byte in files, and the client pointed at its socket.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvora::printing::testing {

struct QueuedJob {
  int id = 0;
  std::string title;
};

class PrivateCups {
 public:
  // Starts cupsd with one raw queue per name; the spooler of this process then talks to it.
  explicit PrivateCups(const std::vector<std::string>& queues);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Stops cupsd (also done by the destructor); the client stays pointed at the dead socket.
  void stop();

  // Runs a CUPS administration tool (cupsdisable, cupsreject, …) against this server.
  void admin(const std::vector<std::string>& argv) const;

  // The bytes the queue's device received, once no job of the queue is pending any more.
  std::vector<std::uint8_t> delivered(const std::string& queue) const;

  // The queue's jobs: `active` only the unfinished ones, else every one.
  std::vector<QueuedJob> jobs(const std::string& queue, bool active) const;

 private:
  std::filesystem::path dir_;
  bool running_ = false;
};

// Runs argv (no shell) and answers its exit status.
int run_tool(const std::vector<std::string>& argv);

}  // namespace zelvora::printing::testing
