// TerminalState: the one piece of managed state — the payment terminal's connection.
// Placeholder until the terminal module lands; the shell constructs one empty instance.
#pragma once

namespace zelvora::terminal {

class TerminalState {
 public:
  TerminalState() = default;
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;
};

}  // namespace zelvora::terminal
