// ZIP archives for the backup commands; the module's only libarchive file. Writing makes Deflate
// entries without the ZIP64 extension; reading takes entries by name in any order and accepts
// Deflate, bzip2, zstd and stored entries, checking each entry's CRC-32 at its end.
// Failures are the archive library's description, for the caller to prefix.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "lib/result.hh"

namespace zelvora::backup {

// Writes one archive into an open descriptor (which stays owned by the caller).
class ZipWriter {
 public:
  static Result<ZipWriter> open(int fd);
  ~ZipWriter();
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;

  // Starts a regular-file entry with permission bits 0644, modified at `mtime`.
  Result<Unit> begin_entry(const std::string& name, std::uint64_t size, std::time_t mtime);
  Result<Unit> write(const void* data, std::size_t size);
  // Writes the central directory; the archive is complete only after this succeeds.
  Result<Unit> finish();

  struct State;

 private:
  explicit ZipWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One entry being read; produced by ZipReader::open_entry.
class ZipEntryReader {
 public:
  ~ZipEntryReader();
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) = delete;

  // Uncompressed size recorded for the entry, when the archive says.
  std::optional<std::uint64_t> size() const;
  // Up to `capacity` bytes into `out`; 0 at the end of the entry (after its CRC-32 matched).
  Result<std::size_t> read(char* out, std::size_t capacity);

  struct State;
  explicit ZipEntryReader(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

// Reads an archive from an open descriptor of a regular file (owned by the caller).
class ZipReader {
 public:
  explicit ZipReader(int fd) : fd_(fd) {}

  // Reads the whole central directory once; fails when the file is no readable ZIP archive.
  Result<Unit> check() const;

  // The entry called `name`. Nothing when no entry has that name, or when it cannot be opened:
  // encrypted, or compressed with a method this reader lacks.
  std::optional<ZipEntryReader> open_entry(const std::string& name) const;

 private:
  int fd_;
};

}  // namespace zelvora::backup
