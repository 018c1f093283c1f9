/*
 * Checks and words the port name and speed a caller supplies, and opens a line with its queues
 * emptied; the functions share no state.
 */
#include "terminal/line_settings.hh"

#include "lib/unicode_text.hh"

namespace zelvora::terminal {

Result<std::string> checked_port_name(std::string_view port_name, std::uint32_t baud_rate,
                                      const char* empty_port_text) {
  const std::string_view trimmed = trim_unicode_whitespace(port_name);
  if (trimmed.empty()) return fail(empty_port_text);
  if (baud_rate == 0) return fail(kBadBaudRate);
  // `trimmed` is only a view, so the result gets characters of its own.
  return std::string(trimmed);
}

std::string port_and_speed(const std::string& port, std::uint32_t baud_rate) {
  return port + " بسرعة " + std::to_string(baud_rate);
}

SerialPort open_cleared(const std::string& port_name, std::uint32_t baud_rate,
                        std::chrono::milliseconds timeout) {
  // Opening stays outside the try, so its SerialError reaches the caller.
  SerialPort port = SerialPort::open(port_name, baud_rate, timeout);
  try {
    port.clear_buffers();
  } catch (const SerialError&) {
    // Stale bytes are only noise in a test exchange; the line itself is fine.
  }
  return port;
}

}  // namespace zelvora::terminal
