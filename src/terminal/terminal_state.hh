// TerminalState: the payment terminal's one managed connection, created empty at start-up and
// kept for the life of the process. Only the terminal connection commands read or write it.
//
// Threads: commands may run on several threads at once. Each field has its own lock; when more
// than one is held the order is port_name, then baud_rate, then port. Connect and disconnect also
// take `changes` first, for their whole run, so that two overlapping calls cannot interleave
// their stores and leave the name of one call beside the speed of the other.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "terminal/guarded_field.hh"
#include "terminal/serial_port.hh"

namespace zelvora::terminal {

class TerminalState {
 public:
  TerminalState() = default;
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  GuardedField<std::optional<std::string>> port_name;
  GuardedField<std::optional<std::uint32_t>> baud_rate;
  GuardedField<std::optional<SerialPort>> port;
  std::mutex changes;
};

}  // namespace zelvora::terminal
