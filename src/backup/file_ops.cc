/*
 * Wraps the POSIX file calls behind backup and restore, turning failures into result texts. New
 * content goes into a locked temporary file beside its destination, and commit renames it into
 * place; a temporary file that is not committed is deleted by its destructor. The lock lives as
 * long as the open descriptor, which lets the cleanup functions tell a file still being written
 * from one left by a killed process.
 */
#include "backup/file_ops.hh"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zelvora::backup {

namespace fs = std::filesystem;

std::string os_error(int code) {
  std::array<char, 256> buffer{};
  // The GNU strerror_r answers a pointer that may or may not be the buffer.
  return ::strerror_r(code, buffer.data(), buffer.size());
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int Fd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Unlike the destructor, this reports a failed close. Ownership is given up first, so a failure
// cannot lead to a second close of a number that may since have been reused.
Result<Unit> Fd::close() {
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0) return fail(os_error(errno));
  return Unit{};
}

Result<Fd> open_for_reading(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error(errno));
  return Fd(fd);
}

Result<TempFile> TempFile::create_beside(const fs::path& final_path) {
  // For "a.zip" the pattern is ".a.zip.partial-XXXXXX". Staying in the same folder keeps the later
  // rename within one file system, and the dot and ".partial-" are what remove_stale_partials
  // looks for, so change both together.
  std::string pattern =
      (final_path.parent_path() / ("." + final_path.filename().string() + ".partial-XXXXXX"))
          .string();
  // mkostemp overwrites the X characters in place, so pattern holds the real name afterwards.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return fail(os_error(errno));
  lock_file(fd);
  return TempFile(fs::path(pattern), Fd(fd));
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)), committed_(other.committed_) {
  other.committed_ = true;  // the moved-from object owns no file any more
}

TempFile::~TempFile() {
  fd_ = Fd();
  if (!committed_) ::unlink(path_.c_str());
}

Result<Unit> TempFile::commit(const fs::path& final_path) {
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on incomplete content. Until committed_ is set, any failure leaves the temporary file to the
  // destructor.
  if (::fsync(fd_.get()) != 0) return fail(os_error(errno));
  if (Result<Unit> closed = fd_.close(); !closed) return closed;
  // rename replaces an existing file of that name in one step, so a reader sees either the old
  // content or the new.
  if (::rename(path_.c_str(), final_path.c_str()) != 0) return fail(os_error(errno));
  committed_ = true;
  sync_parent(final_path);
  return Unit{};
}

Result<Unit> write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno));
    }
    // One write may accept only part: if 40000 of 65536 bytes go out, the next round sends the
    // remaining 25536.
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return Unit{};
}

// May return fewer bytes than capacity; zero means the end of the file. Only an interrupted read
// is retried.
Result<std::size_t> read_some(int fd, char* out, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, out, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(os_error(errno));
  }
}

Result<Unit> copy_stream(int from, int to) {
  return copy_chunks(
      [from](char* buffer, std::size_t capacity) { return read_some(from, buffer, capacity); },
      [to](const char* data, std::size_t size) { return write_all(to, data, size); });
}

// Waits until any other holder lets go, and answers false when locking fails for a reason other
// than a signal.
bool lock_file(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void remove_if_unlocked(const fs::path& path) {
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging on a
  // named pipe.
  const Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // a live writer has it
  struct stat by_name {};
  struct stat opened {};
  // Still the file we locked (not one put in its place meanwhile).
  if (::lstat(path.c_str(), &by_name) == 0 && ::fstat(file.get(), &opened) == 0 &&
      by_name.st_dev == opened.st_dev && by_name.st_ino == opened.st_ino) {
    ::unlink(path.c_str());
  }
}

void remove_stale_partials(const fs::path& folder) {
  std::error_code error;
  // A folder that is missing or cannot be read sets error at once, so the loop body does not run.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') && name.find(".partial-") != std::string::npos &&
        it->is_regular_file(error)) {
      remove_if_unlocked(it->path());
    }
  }
}

// Flushes the directory entry, so that a completed rename survives a power loss. It is best
// effort: failures are not reported.
void sync_parent(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

Result<Unit> remove_if_present(const fs::path& path) {
  // A file that is already gone counts as success.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(os_error(errno));
  return Unit{};
}

Result<std::uint64_t> free_bytes(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return fail(os_error(errno));
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes. Widening comes first, so the product is computed in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Compares device and inode numbers rather than names, so a descriptor opened through another link
// to the file matches too. One held by the caller also counts. The answer is false when the file
// cannot be examined or /proc/self/fd cannot be opened.
bool open_in_this_process(const fs::path& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), ::closedir);
  if (!fds) return false;
  const int own = ::dirfd(fds.get());
  while (const dirent* entry = ::readdir(fds.get())) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    struct stat info {};
    if (fd == own || ::fstat(fd, &info) != 0) continue;
    if (info.st_dev == target.st_dev && info.st_ino == target.st_ino) return true;
  }
  return false;
}

}  // namespace zelvora::backup
