// What every terminal command shares: the checks of port name and speed, the time-outs, and
// opening a port with its queues cleared.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hh"
#include "terminal/serial_port.hh"

namespace zelvora::terminal {

inline constexpr std::chrono::milliseconds kConnectTimeout{1500};
inline constexpr std::chrono::milliseconds kWriteTestTimeout{100};

inline constexpr const char* kNoTerminalPort = "لم يتم تحديد منفذ جهاز الدفع";
inline constexpr const char* kBadBaudRate = "سرعة الاتصال غير صحيحة";

// The port name trimmed of Unicode white space. Fails with `empty_port_text` when nothing is
// left, then with "سرعة الاتصال غير صحيحة" for a speed of 0.
Result<std::string> checked_port_name(std::string_view port_name, std::uint32_t baud_rate,
                                      const char* empty_port_text = kNoTerminalPort);

// "{port} بسرعة {baud}": how the commands' messages name a line and its speed.
std::string port_and_speed(const std::string& port, std::uint32_t baud_rate);

// Opens the port and clears both queues (a failure to clear changes nothing). Throws SerialError.
SerialPort open_cleared(const std::string& port_name, std::uint32_t baud_rate,
                        std::chrono::milliseconds timeout);

}  // namespace zelvora::terminal
