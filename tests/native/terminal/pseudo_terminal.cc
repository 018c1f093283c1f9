/*
 * Opens a raw pseudo-terminal pair, moves bytes over its master side within a time limit, and
 * plays a scripted peer on a background thread. AnsweringPeer borrows the PseudoTerminal by
 * reference, so the pair must outlive the peer. Nothing locks the master descriptor, so a test
 * should leave the master side alone until received() has joined the thread.
 */
#include "pseudo_terminal.hh"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zelvora::terminal::testing {
namespace {

// Must directly follow the failed call, because later library calls may overwrite errno.
[[noreturn]] void fail_with_errno(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail_with_errno("posix_openpt");
  // The slave cannot be opened until the master has been granted and unlocked, so this comes
  // before the open below.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail_with_errno("unlockpt");
  std::array<char, 128> name{};
  if (::ptsname_r(master_, name.data(), name.size()) != 0) fail_with_errno("ptsname_r");
  path_ = name.data();
  holder_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (holder_ < 0) fail_with_errno("open slave");
  // Without raw mode the line discipline would echo, translate carriage returns and hold input
  // back until a newline, so the bytes would not arrive as sent.
  termios tio{};
  if (::tcgetattr(holder_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(holder_, TCSANOW, &tio);
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (holder_ >= 0) ::close(holder_);
  hang_up();
}

// Resetting the descriptor makes a second call, such as the destructor's after a test's own, do
// nothing.
void PseudoTerminal::hang_up() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

std::vector<std::uint8_t> PseudoTerminal::read_from_program(std::size_t count) {
  std::vector<std::uint8_t> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    // Waits in 50 ms slices so the deadline is looked at again. A read takes up to 256 bytes, so
    // the result can be longer than count.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    std::array<std::uint8_t, 256> buffer{};
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n > 0) got.insert(got.end(), buffer.begin(), buffer.begin() + n);
  }
  return got;
}

void PseudoTerminal::write_to_program(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so it resumes at done; an interrupted write is
    // tried again.
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) fail_with_errno("write master");
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

bool PseudoTerminal::slave_has_input(std::chrono::milliseconds wait) {
  pollfd p{holder_, POLLIN, 0};
  // poll also returns a positive count for a hang-up or an error alone, hence the look at POLLIN.
  return ::poll(&p, 1, static_cast<int>(wait.count())) > 0 && (p.revents & POLLIN);
}

AnsweringPeer::AnsweringPeer(PseudoTerminal& line, std::size_t expect_bytes,
                             std::vector<std::string> pieces, std::chrono::milliseconds gap,
                             bool hang_up_after)
    : thread_([this, &line, expect_bytes, pieces = std::move(pieces), gap, hang_up_after] {
        received_ = line.read_from_program(expect_bytes);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          if (i > 0) std::this_thread::sleep_for(gap);
          line.write_to_program(pieces[i]);
        }
        if (hang_up_after) {
          std::this_thread::sleep_for(gap);
          line.hang_up();
        }
      }) {}

// Destroying a thread that is still joinable would terminate the program.
AnsweringPeer::~AnsweringPeer() {
  if (thread_.joinable()) thread_.join();
}

// The join is what makes received_ readable without a lock; later calls find the thread joined and
// return the same bytes.
const std::vector<std::uint8_t>& AnsweringPeer::received() {
  if (thread_.joinable()) thread_.join();
  return received_;
}

}  // namespace zelvora::terminal::testing
