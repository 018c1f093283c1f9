// The termios side of SerialPort: the only file that talks to the line discipline.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "terminal/serial_port.hh"

namespace zelvora::terminal {
namespace {

constexpr const char* kNotATerminal = "المسار ليس منفذ اتصال تسلسلي";
constexpr const char* kInUse = "المنفذ مستخدم من قبل برنامج آخر";
constexpr const char* kUnsupportedSpeed = "سرعة الاتصال غير مدعومة على هذا النظام";

[[noreturn]] void throw_errno(int error) { throw SerialError(std::strerror(error)); }

// glibc 2.36 sets only the fixed speeds of termios; an arbitrary rate would need termios2.
std::optional<speed_t> speed_constant(std::uint32_t baud) {
  struct Entry {
    std::uint32_t rate;
    speed_t constant;
  };
  static constexpr std::array<Entry, 30> kSpeeds{{
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  }};
  for (const Entry& e : kSpeeds) {
    if (e.rate == baud) return e.constant;
  }
  return std::nullopt;
}

// Owns a descriptor until it is handed over to a SerialPort.
class FdOwner {
 public:
  explicit FdOwner(int fd) : fd_(fd) {}
  FdOwner(const FdOwner&) = delete;
  FdOwner& operator=(const FdOwner&) = delete;
  ~FdOwner() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A regular file, a directory or a FIFO is refused before it is opened.
void require_character_device(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw_errno(errno);
  if (!S_ISCHR(st.st_mode)) throw SerialError(kNotATerminal);
}

void take_exclusive_lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw SerialError(kInUse);
    throw_errno(errno);
  }
  // Also keeps out programs that do not use advisory locks (root passes it anyway).
  (void)::ioctl(fd, TIOCEXCL);
}

void configure_line(int fd, std::uint32_t baud) {
  const std::optional<speed_t> speed = speed_constant(baud);
  if (!speed) throw SerialError(kUnsupportedSpeed);
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) throw_errno(errno);
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Reads never block in the kernel; poll() bounds every wait instead.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) {
    throw SerialError(kUnsupportedSpeed);
  }
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) throw_errno(errno);
}

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// poll() for `events` until the deadline, riding out signals. Answers the returned events, or 0
// when the deadline passed.
short wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, remaining_ms(deadline));
    if (rc > 0) return p.revents;
    if (rc == 0) return 0;
    if (errno != EINTR) throw_errno(errno);
  }
}

}  // namespace

SerialPort SerialPort::open(const std::string& path, std::uint32_t baud_rate,
                            std::chrono::milliseconds timeout) {
  require_character_device(path);
  FdOwner fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == EBUSY) throw SerialError(kInUse);
    throw_errno(errno);
  }
  if (!::isatty(fd.get())) throw SerialError(kNotATerminal);
  take_exclusive_lock(fd.get());
  configure_line(fd.get(), baud_rate);
  return SerialPort(fd.release(), timeout);
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), timeout_(other.timeout_) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    timeout_ = other.timeout_;
  }
  return *this;
}

SerialPort::~SerialPort() { close(); }

void SerialPort::close() noexcept {
  if (fd_ < 0) return;
  (void)::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also drops the flock
  fd_ = -1;
}

void SerialPort::clear_buffers() {
  if (::tcflush(fd_, TCIOFLUSH) != 0) throw_errno(errno);
}

void SerialPort::write_all(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) throw_errno(errno);
    // The output queue is full: wait for room, at most the time-out each time.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    const short ready = wait_for(fd_, POLLOUT, deadline);
    if (ready == 0) throw_errno(ETIMEDOUT);
    if ((ready & (POLLERR | POLLHUP | POLLNVAL)) && !(ready & POLLOUT)) throw_errno(EIO);
  }
}

void SerialPort::flush() {
  while (::tcdrain(fd_) != 0) {
    if (errno != EINTR) throw_errno(errno);
  }
}

ReadOutcome SerialPort::read(std::span<std::uint8_t> buffer) {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const short ready = wait_for(fd_, POLLIN, deadline);
  if (ready == 0) return {ReadOutcome::Kind::timed_out, 0};
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n > 0) return {ReadOutcome::Kind::data, static_cast<std::size_t>(n)};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) throw_errno(errno);
    // Nothing although poll() woke us: a hang-up means the device is gone.
    if (ready & (POLLHUP | POLLERR | POLLNVAL)) throw_errno(EIO);
    return {ReadOutcome::Kind::nothing, 0};
  }
}

}  // namespace zelvora::terminal
