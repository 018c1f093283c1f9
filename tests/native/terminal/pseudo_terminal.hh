// A real pseudo-terminal pair for the terminal tests: the program opens the slave path as its
// serial port, the test plays the payment terminal on the master side.
//
// A holder descriptor keeps the slave open for the pair's whole life, so the master never sees a
// hang-up between the program's opens, and the test can look at the slave's input queue through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelvora::terminal::testing {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The slave's device path, e.g. /dev/pts/7.
  const std::string& path() const { return path_; }

  // Reads from the master until `count` bytes came or 5 s passed; answers what came.
  std::vector<std::uint8_t> read_from_program(std::size_t count);

  // Writes all of `bytes` to the master.
  void write_to_program(std::string_view bytes);

  // Closes the master: the program's side of the line hangs up.
  void hang_up();

  // Whether the slave's input queue holds bytes, waiting at most `wait` for them.
  bool slave_has_input(std::chrono::milliseconds wait);

 private:
  int master_ = -1;
  int holder_ = -1;
  std::string path_;
};

// A peer that reads the program's message, then answers with `pieces` one after the other, `gap`
// apart, and with `hang_up_after` closes its end `gap` after the last piece. It runs on its own
// thread from construction; received() joins it.
class AnsweringPeer {
 public:
  AnsweringPeer(PseudoTerminal& line, std::size_t expect_bytes, std::vector<std::string> pieces,
                std::chrono::milliseconds gap = std::chrono::milliseconds(0),
                bool hang_up_after = false);
  ~AnsweringPeer();
  AnsweringPeer(const AnsweringPeer&) = delete;
  AnsweringPeer& operator=(const AnsweringPeer&) = delete;

  // What the program sent, once the peer is done.
  const std::vector<std::uint8_t>& received();

 private:
  std::vector<std::uint8_t> received_;
  std::thread thread_;
};

}  // namespace zelvora::terminal::testing
