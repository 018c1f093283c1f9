// Small POSIX file helpers for the backup commands: owned descriptors, temporary files that are
// removed unless kept, streamed copies and the atomic replace of a file by a sibling.
// Every failure is the operating system's description (strerror), for the caller to prefix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/result.hh"

namespace zelvora::backup {

// The operating system's description of errno value `code`.
std::string os_error(int code);

// An open descriptor, closed when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now, answering the close's own failure (a write error can surface only here).
  Result<Unit> close();

 private:
  int fd_ = -1;
};

// Opens `path` for reading.
Result<Fd> open_for_reading(const std::filesystem::path& path);

// A new file beside `final_path` (same folder, hidden name ".NAME.partial-XXXXXX"), created
// exclusively so it is never a link someone placed there, readable by its owner only, and locked
// (flock) while it is being written, so remove_stale_partials() knows it is in use. Removed when
// dropped unless commit() renamed it into place.
class TempFile {
 public:
  static Result<TempFile> create_beside(const std::filesystem::path& final_path);
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  Fd& fd() { return fd_; }
  // Flushes the data to disk, closes, and renames over `final_path` (replacing a file or a link
  // of that name, never writing through it); then flushes the folder entry.
  Result<Unit> commit(const std::filesystem::path& final_path);

 private:
  TempFile(std::filesystem::path path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::filesystem::path path_;
  Fd fd_;
  bool committed_ = false;
};

// Writes all of `size` bytes, retrying short writes.
Result<Unit> write_all(int fd, const void* data, std::size_t size);

// Reads up to `capacity` bytes, retrying interrupted reads; 0 at the end of the file.
Result<std::size_t> read_some(int fd, char* out, std::size_t capacity);

// Hands everything `read` yields to `write`, one 64 KiB buffer at a time (memory stays flat).
// `read(buffer, capacity)` answers Result<std::size_t>, 0 at the end; `write(data, size)` answers
// Result<Unit>. Fails with the first failure of either.
template <class Read, class Write>
Result<Unit> copy_chunks(Read&& read, Write&& write) {
  constexpr std::size_t kChunk = 1 << 16;
  const auto buffer = std::make_unique<char[]>(kChunk);
  for (;;) {
    Result<std::size_t> n = read(buffer.get(), kChunk);
    if (!n) return fail(n.error());
    if (*n == 0) return Unit{};
    if (Result<Unit> w = write(buffer.get(), *n); !w) return w;
  }
}

// Copies everything readable from `from` to `to` (copy_chunks over two descriptors).
Result<Unit> copy_stream(int from, int to);

// Takes the exclusive flock of `fd` (waiting for it); false when the system refuses.
bool lock_file(int fd);

// Removes `path` when it exists and nobody holds its flock (a process that was killed holds none).
void remove_if_unlocked(const std::filesystem::path& path);

// Removes the TempFile leftovers (".*.partial-*") in `folder` that no live writer holds: what a
// backup or restore killed midway left behind.
void remove_stale_partials(const std::filesystem::path& folder);

// Flushes the folder that holds `path`, so a rename in it survives a crash.
void sync_parent(const std::filesystem::path& path);

// Removes `path` when it exists; a missing file is not a failure.
Result<Unit> remove_if_present(const std::filesystem::path& path);

// Free bytes for an unprivileged writer on the file system that holds `folder`.
Result<std::uint64_t> free_bytes(const std::filesystem::path& folder);

// True when this process holds an open descriptor on `path` (matched by device and inode).
bool open_in_this_process(const std::filesystem::path& path);

}  // namespace zelvora::backup
