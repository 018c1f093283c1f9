/*
 * Builds and reads ZIP archives at byte level, opens small SQLite databases and sets up the
 * folders a test runs in. Archives are assembled from little-endian fields and compressed entries;
 * the reader goes the other way, from the end record to the central directory to the data.
 * Failures in the helpers are mostly thrown as runtime_error, so a broken set-up stops a test
 * early. The sandbox changes the process environment, so two of them should not be in use by code
 * that reads HOME at the same time.
 */
#include "backup_support.hh"

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace backup_test {
namespace {

// Low byte first, as ZIP stores numbers: 0x5A21 becomes 21 5A. Bits above the sixteenth are
// dropped.
void put16(Bytes& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// at() throws out_of_range when a field lies past the end, so a cut-off archive fails the test
// instead of reading stray memory.
std::uint32_t get16(const Bytes& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16);
}

// The negative window size asks zlib for a bare deflate stream. ZIP entries hold no zlib header or
// trailer, and a reader would reject them.
Bytes deflate_raw(const Bytes& in) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate");
  // The buffer is sized for the worst case because the single Z_FINISH call below has to complete
  // the stream.
  Bytes out(deflateBound(&z, in.size()) + 16);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// `size` is the uncompressed size and fixes the output buffer. A stream that holds more cannot
// reach its end in the one call and throws.
Bytes inflate_raw(const Bytes& in, std::size_t size) {
  Bytes out(size);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflate");
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // The code is kept so that zlib's state is released before a failure is thrown.
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate");
  return out;
}

Bytes compress(const Bytes& in, Method method) {
  switch (method) {
    case Method::deflate:
      return deflate_raw(in);
    case Method::bzip2: {
      // bzip2 can enlarge its input, by up to 1% plus 600 bytes: 1,000 bytes of input get a buffer
      // of 1,610. The call then sets `size` to the length used.
      Bytes out(in.size() + in.size() / 100 + 600);
      unsigned int size = static_cast<unsigned int>(out.size());
      if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                   const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                   static_cast<unsigned int>(in.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2");
      }
      out.resize(size);
      return out;
    }
    case Method::zstd: {
      Bytes out(ZSTD_compressBound(in.size()));
      const std::size_t size = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
      if (ZSTD_isError(size)) throw std::runtime_error("zstd");
      out.resize(size);
      return out;
    }
    case Method::stored:
    case Method::implode:
      return in;
  }
  // Reached for a value outside the enumerators; the switch itself returns for each named method.
  return in;
}

}  // namespace

// Writes each entry's local header, name and data to `out` while collecting the matching directory
// records aside. The directory goes after the last entry, followed by the end record that says
// where it starts.
Bytes make_zip(const std::vector<ZipItem>& items) {
  Bytes out;
  Bytes directory;
  for (const ZipItem& item : items) {
    const Bytes data = compress(item.content, item.method);
    // The checksum covers the uncompressed content, as ZIP requires, and stays true even when the
    // declared size does not.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, item.content.data(), static_cast<uInt>(item.content.size())));
    // Taken before the local header is written, because the directory must point at that header: 0
    // for the first item.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The ZIP version a reader needs, times ten: 46 means 4.6 for bzip2 and 63 means 6.3 for zstd.
    const std::uint16_t needed = item.method == Method::bzip2  ? 46
                                 : item.method == Method::zstd ? 63
                                                               : 20;
    // These 26 bytes are the same in the local header and the directory record. With the signature
    // they make the 30 fixed bytes that list_zip skips.
    auto header = [&](Bytes& b) {
      put16(b, needed);
      put16(b, 0);  // flags
      put16(b, static_cast<std::uint16_t>(item.method));
      put16(b, 0);       // time
      put16(b, 0x5A21);  // date 2025-01-01
      put32(b, crc);
      put32(b, static_cast<std::uint32_t>(data.size()));
      // A declared size replaces just the uncompressed length. The compressed length above stays
      // true, so a reader still finds the data and the next entry.
      put32(b, item.declared_size.value_or(static_cast<std::uint32_t>(item.content.size())));
      put16(b, static_cast<std::uint32_t>(item.name.size()));
      put16(b, 0);  // extra
    };
    put32(out, 0x04034b50);
    header(out);
    out.insert(out.end(), item.name.begin(), item.name.end());
    out.insert(out.end(), data.begin(), data.end());

    put32(directory, 0x02014b50);
    put16(directory, 0x0314);  // made by Unix
    header(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    // The upper half of the external attributes holds the Unix mode, here a regular file with
    // 0644. Readers look for it there because the record says it was made by Unix.
    put32(directory, 0100644u << 16);
    put32(directory, offset);
    directory.insert(directory.end(), item.name.begin(), item.name.end());
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count goes in twice: entries on this disk, then entries in total. They are equal in a
  // single-part archive.
  put16(out, static_cast<std::uint32_t>(items.size()));
  put16(out, static_cast<std::uint32_t>(items.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

// Trusts the central directory and takes from the local header just what is needed to reach the
// data. The end record must be the last 22 bytes, so an archive that ends in a comment is refused.
std::vector<ZipListing> list_zip(const fs::path& archive) {
  const Bytes b = read_file(archive);
  // The length is tested first, since the unsigned subtraction would wrap around for a shorter
  // file.
  if (b.size() < 22 || get32(b, b.size() - 22) != 0x06054b50)
    throw std::runtime_error("no end record");
  const std::size_t end = b.size() - 22;
  const std::size_t count = get16(b, end + 10);
  std::size_t at = get32(b, end + 16);
  std::vector<ZipListing> out;
  for (std::size_t i = 0; i < count; ++i) {
    if (get32(b, at) != 0x02014b50) throw std::runtime_error("bad directory entry");
    ZipListing entry;
    entry.method = static_cast<std::uint16_t>(get16(b, at + 10));
    const std::uint32_t compressed = get32(b, at + 20);
    const std::uint32_t size = get32(b, at + 24);
    const std::size_t name_length = get16(b, at + 28);
    const std::size_t extra_length = get16(b, at + 30);
    const std::size_t comment_length = get16(b, at + 32);
    entry.unix_mode = get32(b, at + 38) >> 16;
    const std::size_t local = get32(b, at + 42);
    entry.name.assign(b.begin() + static_cast<long>(at + 46),
                      b.begin() + static_cast<long>(at + 46 + name_length));
    // Extra fields are a run of blocks, each a two-byte id, a two-byte length and a body. A block
    // of length 16 moves `x` by 20. Id 0x0001 is the ZIP64 block.
    for (std::size_t x = at + 46 + name_length; x + 4 <= at + 46 + name_length + extra_length;) {
      if (get16(b, x) == 0x0001) entry.zip64 = true;
      x += 4 + get16(b, x + 2);
    }
    // Name and extra lengths are read again from the local header, as its extra field may differ
    // from the directory's. For an 11-letter name without extra data, the content starts 41 bytes
    // after the header.
    const std::size_t data = local + 30 + get16(b, local + 26) + get16(b, local + 28);
    const Bytes raw(b.begin() + static_cast<long>(data),
                    b.begin() + static_cast<long>(data + compressed));
    // Deflate is the one method decoded here; content under another method comes back as its raw
    // bytes.
    entry.content = entry.method == 8 ? inflate_raw(raw, size) : raw;
    out.push_back(std::move(entry));
    at += 46 + name_length + extra_length + comment_length;
  }
  return out;
}

// A missing file throws, so it cannot pass for an empty one.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

namespace {
void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied first because sqlite3_free releases the memory it lives in.
    const std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text);
  }
}
}  // namespace

Db open_notes(const fs::path& path) {
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  // Ownership is taken before any statement runs, so the connection is closed even when exec
  // throws. Calling this on an existing database keeps its rows, which lets tests reopen one to
  // add more.
  Db db(raw);
  exec(db.get(),
       "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY, body "
       "TEXT)");
  return db;
}

// All rows go in as one transaction. `body` is placed between SQL quotes as it stands, so pass
// text without a single quote.
void add_notes(sqlite3* db, int count, const std::string& body) {
  exec(db, "BEGIN");
  for (int i = 0; i < count; ++i) exec(db, "INSERT INTO notes(body) VALUES ('" + body + "')");
  exec(db, "COMMIT");
}

namespace {
// Returns the first column of the first row, or an empty string when there is no row. If the
// statement cannot be prepared, SQLite's message is returned instead: integrity() then shows it,
// and count_notes() throws because it is no number.
std::string first_text(const fs::path& path, const char* sql) {
  sqlite3* raw = nullptr;
  // Without the create flag, checking a missing database does not bring one into being.
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const Db db(raw);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
    return sqlite3_errmsg(db.get());
  }
  std::string out;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return out;
}
}  // namespace

int count_notes(const fs::path& path) {
  return std::stoi(first_text(path, "SELECT COUNT(*) FROM notes"));
}
std::string integrity(const fs::path& path) {
  return first_text(path, "PRAGMA integrity_check");
}

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "zelvora-backup-XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern`, so the root can be read from it only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root = pattern;
  data = root / "data";
  // This folder is named but not created; a backup has to make it.
  downloads = root / "home" / "Downloads";
  fs::create_directories(data);
  fs::create_directories(root / "home" / ".config");
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  set_download_entry("$HOME/Downloads");
  app.data_dir = data;
}

Sandbox::~Sandbox() {
  // The error_code overload keeps a failed clean-up from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void Sandbox::set_download_entry(const std::string& value) {
  const fs::path file = root / "home" / ".config" / "user-dirs.dirs";
  if (value.empty()) {
    fs::remove(file);
    return;
  }
  // The value is written unexpanded, so `$HOME` is left for the code that reads the file.
  write_file(file, bytes_of("# written by the test\nXDG_DOWNLOAD_DIR=\"" + value + "\"\n"));
}

std::string manifest_text(const std::string& app, const std::string& edition,
                          const std::string& version, const std::string& database) {
  // `version` goes in without quotes, unlike the other values, so a test can write 0, 1.5 or -1 as
  // a JSON number.
  return "{\n  \"app\": \"" + app + "\",\n  \"edition\": \"" + edition +
         "\",\n  \"version\": " + version +
         ",\n  \"created_at\": \"2025-01-01T00:00:00.000Z\",\n  \"database\": \"" + database +
         "\",\n  \"counts\": {}\n}";
}

}  // namespace backup_test
