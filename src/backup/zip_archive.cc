#include "backup/zip_archive.hh"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvora::backup {
namespace {

struct FreeWriter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct FreeReader {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct FreeEntry {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

std::string error_of(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

using Reader = std::unique_ptr<archive, FreeReader>;

// A reader positioned at the start of the archive in `fd`. The zip reader that uses the central
// directory is chosen, so entries are found by what the directory lists, in any order.
Result<Reader> open_reader(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return fail(std::strerror(errno));
  Reader a(archive_read_new());
  if (!a) return fail("out of memory");
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_fd(a.get(), fd, 1 << 16) != ARCHIVE_OK) return fail(error_of(a.get()));
  return a;
}

// The zip reader reports an entry it cannot decode at all (unsupported method, encryption) as a
// format error on the first data read, and damaged data (CRC, inflate) as other errors. The
// format error number is private to libarchive; on Linux (3.6) it is EILSEQ.
constexpr int kArchiveFormatErrno = EILSEQ;
bool entry_cannot_be_opened(archive* a) {
  return archive_errno(a) == kArchiveFormatErrno;
}

}  // namespace

// --- writing ---

struct ZipWriter::State {
  std::unique_ptr<archive, FreeWriter> archive_;
  bool finished = false;
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::open(int fd) {
  auto state = std::make_unique<State>();
  state->archive_.reset(archive_write_new());
  archive* a = state->archive_.get();
  if (a == nullptr) return fail("out of memory");
  if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(a) != ARCHIVE_OK ||
      archive_write_set_options(a, "zip:!zip64") != ARCHIVE_OK ||
      // No padding after the end record: the archive is exactly its entries and directory.
      archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
      archive_write_open_fd(a, fd) != ARCHIVE_OK) {
    return fail(error_of(a));
  }
  return ZipWriter(std::move(state));
}

Result<Unit> ZipWriter::begin_entry(const std::string& name, std::uint64_t size,
                                    std::time_t mtime) {
  const std::unique_ptr<archive_entry, FreeEntry> entry(archive_entry_new());
  if (!entry) return fail("out of memory");
  archive_entry_set_pathname_utf8(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  archive_entry_set_mtime(entry.get(), mtime, 0);
  if (archive_write_header(state_->archive_.get(), entry.get()) != ARCHIVE_OK) {
    return fail(error_of(state_->archive_.get()));
  }
  return Unit{};
}

Result<Unit> ZipWriter::write(const void* data, std::size_t size) {
  if (size == 0) return Unit{};
  if (archive_write_data(state_->archive_.get(), data, size) < 0) {
    return fail(error_of(state_->archive_.get()));
  }
  return Unit{};
}

Result<Unit> ZipWriter::finish() {
  state_->finished = true;
  if (archive_write_close(state_->archive_.get()) != ARCHIVE_OK) {
    return fail(error_of(state_->archive_.get()));
  }
  return Unit{};
}

// --- reading ---

struct ZipEntryReader::State {
  Reader archive_;
  std::optional<std::uint64_t> size;
  // A block read ahead by open_entry (to learn whether the entry decodes at all).
  const char* pending = nullptr;
  std::size_t pending_size = 0;
  bool ended = false;
  std::optional<std::string> failure;

  // Fetches the next decoded block into `pending`.
  void fetch() {
    const void* block = nullptr;
    std::size_t size_read = 0;
    la_int64_t offset = 0;
    const int rc = archive_read_data_block(archive_.get(), &block, &size_read, &offset);
    if (rc == ARCHIVE_EOF) {
      ended = true;
    } else if (rc != ARCHIVE_OK) {
      failure = error_of(archive_.get());
    } else {
      pending = static_cast<const char*>(block);
      pending_size = size_read;
    }
  }
};

ZipEntryReader::ZipEntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader::~ZipEntryReader() = default;

std::optional<std::uint64_t> ZipEntryReader::size() const {
  return state_->size;
}

Result<std::size_t> ZipEntryReader::read(char* out, std::size_t capacity) {
  State& s = *state_;
  while (s.pending_size == 0 && !s.ended && !s.failure) s.fetch();
  if (s.pending_size == 0) {
    if (s.failure) return fail(*s.failure);
    return std::size_t{0};
  }
  const std::size_t n = std::min(capacity, s.pending_size);
  std::memcpy(out, s.pending, n);
  s.pending += n;
  s.pending_size -= n;
  return n;
}

Result<Unit> ZipReader::check() const {
  Result<Reader> a = open_reader(fd_);
  if (!a) return fail(a.error());
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a->get(), &entry);
    if (rc == ARCHIVE_EOF) return Unit{};
    if (rc < ARCHIVE_WARN) return fail(error_of(a->get()));
  }
}

std::optional<ZipEntryReader> ZipReader::open_entry(const std::string& name) const {
  Result<Reader> a = open_reader(fd_);
  if (!a) return std::nullopt;
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a->get(), &entry);
    if (rc == ARCHIVE_EOF || rc < ARCHIVE_WARN) return std::nullopt;
    const char* entry_name = archive_entry_pathname(entry);
    if (entry_name != nullptr && name == entry_name) break;
  }
  if (archive_entry_is_encrypted(entry)) return std::nullopt;
  auto state = std::make_unique<ZipEntryReader::State>();
  if (archive_entry_size_is_set(entry)) {
    state->size = static_cast<std::uint64_t>(archive_entry_size(entry));
  }
  state->archive_ = std::move(*a);
  state->fetch();
  if (state->failure && entry_cannot_be_opened(state->archive_.get())) return std::nullopt;
  return ZipEntryReader(std::move(state));
}

}  // namespace zelvora::backup
