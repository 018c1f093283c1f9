// The managed terminal connection: connect, disconnect, status, and the open test that leaves the
// state alone. Every function answers its record or one Arabic error text.
//
// Threads: any thread may call these at any time; TerminalState's locks keep them apart (see
// terminal_state.hh for the order).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hh"
#include "lib/result.hh"
#include "terminal/terminal_state.hh"

namespace zelvora::terminal {

struct TerminalConnectionStatus {
  bool connected = false;
  std::optional<std::string> port_name;
  std::optional<std::uint32_t> baud_rate;
};

// Keys connected, port_name, baud_rate, in that order.
Json to_json(const TerminalConnectionStatus& status);

// Opens `port_name` (trimmed) at `baud_rate` and keeps it in `state`. The same name and speed over
// an open port answer at once without touching it; anything else closes the open port first.
// A failed open ("تعذر الاتصال بالمنفذ {port} بسرعة {baud}: {error}") leaves no port open while the
// earlier name and speed stay stored.
Result<TerminalConnectionStatus> connect_terminal(TerminalState& state, std::string_view port_name,
                                                  std::uint32_t baud_rate);

// Closes the open port, if any, and empties the state.
Result<TerminalConnectionStatus> disconnect_terminal(TerminalState& state);

// The three fields, read one after the other.
Result<TerminalConnectionStatus> terminal_connection_status(TerminalState& state);

// Opens and closes the port without writing or reading: "تم فتح المنفذ {port} بسرعة {baud} بنجاح",
// or "تعذر فتح المنفذ {port} بسرعة {baud}: {error}".
Result<std::string> test_terminal_connection(std::string_view port_name, std::uint32_t baud_rate);

}  // namespace zelvora::terminal
