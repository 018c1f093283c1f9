// SerialPort: one open serial line to the payment terminal, 8 data bits, no parity, 1 stop bit,
// no flow control. Every termios call of the program lives behind this header.
//
// A port name is a device path. Only character devices that are terminals are opened, and the
// open takes an exclusive lock, so a second opener (this process or another) is refused until the
// port is closed: a serial line has one user at a time.
//
// Threads: one SerialPort is used by one thread at a time; distinct ports are independent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace zelvora::terminal {

// A failure of the serial facility; what() is its own error text (the cause after the colon in
// the commands' messages).
class SerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one read brought back.
struct ReadOutcome {
  enum class Kind { data, nothing, timed_out };
  Kind kind = Kind::nothing;
  std::size_t count = 0;  // bytes placed in the buffer when kind is data
};

class SerialPort {
 public:
  // Opens `path` at `baud_rate` with reads and writes bounded by `timeout`.
  // Throws SerialError: the system's text when the path cannot be opened, "المسار ليس منفذ اتصال
  // تسلسلي" for anything that is not a terminal device, "المنفذ مستخدم من قبل برنامج آخر" when another
  // opener holds it, "سرعة الاتصال غير مدعومة على هذا النظام" for a speed the line cannot be set to.
  static SerialPort open(const std::string& path, std::uint32_t baud_rate,
                         std::chrono::milliseconds timeout);

  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  // Drops whatever waits in the input and output queues. Throws SerialError.
  void clear_buffers();

  // Writes every byte or throws SerialError (the system's text; "Connection timed out" when the
  // line stays full for longer than the time-out).
  void write_all(std::span<const std::uint8_t> bytes);

  // Waits until the written bytes have left. Throws SerialError.
  void flush();

  // Reads what is there, waiting at most the time-out for the first byte. Throws SerialError for
  // a failed read (a device that went away included).
  ReadOutcome read(std::span<std::uint8_t> buffer);

 private:
  SerialPort(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}
  void close() noexcept;

  int fd_ = -1;
  std::chrono::milliseconds timeout_{0};
};

}  // namespace zelvora::terminal
