// Test writes down the terminal's line: a text or hexadecimal bytes, then whatever the terminal
// answers within a reply window. Each call opens its own port (never the connected one) and
// closes it before answering.
//
// Threads: a call holds its caller for the whole exchange (up to the window plus one read);
// calls on distinct ports are independent, calls on one port refuse each other at open.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hh"
#include "lib/result.hh"
#include "terminal/serial_port.hh"

namespace zelvora::terminal {

// "ZELVORA_PING" with carriage return and line feed: 14 bytes.
inline constexpr std::string_view kDefaultTestMessage = "ZELVORA_PING\r\n";

struct TerminalWriteTestResult {
  bool success = true;
  std::string port_name;
  std::uint32_t baud_rate = 0;
  std::string sent_text;
  std::string sent_hex;
  std::size_t bytes_written = 0;
  bool response_received = false;
  std::string response_text;
  std::string response_hex;
  std::size_t response_bytes = 0;
  std::int64_t elapsed_ms = 0;
};

// Keys in the order of the fields above.
Json to_json(const TerminalWriteTestResult& result);

// 2,000 ms when absent, otherwise the given value kept within 100..10,000 ms.
std::chrono::milliseconds reply_window(std::optional<std::uint64_t> timeout_ms);

struct Reply {
  std::vector<std::uint8_t> bytes;
  std::chrono::milliseconds elapsed{0};
};

// Reads until the window has passed (checked before each read) or, once a reply has begun, until
// the first read that times out; pauses 50 ms after each read that brought data. Throws
// SerialError for a failed read.
Reply capture_reply(SerialPort& port, std::chrono::milliseconds window);

// Sends `message` (the default test message when absent; "رسالة الاختبار فارغة" when empty) and
// captures the reply.
Result<TerminalWriteTestResult> terminal_write_test(std::string_view port_name,
                                                    std::uint32_t baud_rate,
                                                    std::optional<std::string> message,
                                                    std::optional<std::uint64_t> timeout_ms);

// Sends the bytes of `hex_data` (see parse_hex_data) and captures the reply.
Result<TerminalWriteTestResult> terminal_write_hex(std::string_view port_name,
                                                   std::uint32_t baud_rate,
                                                   std::string_view hex_data,
                                                   std::optional<std::uint64_t> timeout_ms);

}  // namespace zelvora::terminal
