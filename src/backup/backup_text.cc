/*
 * Applies the text rules for archive names, displayed paths and timestamps. Name checking and path
 * display share one strict UTF-8 decoder but treat malformed bytes differently: the first steps
 * over them and keeps them, the second replaces them. The time functions work on the time point
 * they are given and do not read the clock.
 */
#include "backup/backup_text.hh"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "lib/unicode_text.hh"

namespace zelvora::backup {
namespace {

// Decodes one UTF-8 sequence at `text[at]`; answers its length and code point, or length 0 when
// the bytes there are not well-formed UTF-8.
struct Decoded {
  std::size_t length = 0;
  char32_t code = 0;
};

// The lead byte fixes the length and the smallest code point that needs it; each continuation byte
// then adds six bits. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
Decoded decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  // Checked before the loop, so that a sequence cut off at the end of the text is never read past
  // it.
  if (at + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms, surrogates and values above the Unicode range. C0 AF, for instance,
  // decodes to 0x2F, below the two-byte minimum of 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {length, code};
}

bool is_control(char32_t c) {
  // The second range takes in U+0080 to U+009F, which occupy two bytes in UTF-8; hence the test on
  // code points, not bytes.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<std::string> archive_file_name(std::string_view file_name) {
  std::string name(trim_unicode_whitespace(file_name));
  // Two dots are refused anywhere, so "a..b" fails as well as "..".
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < name.size();) {
    const Decoded d = decode_utf8(name, at);
    if (d.length != 0 && is_control(d.code)) return std::nullopt;
    at += d.length == 0 ? 1 : d.length;
  }
  // Only the last four bytes are lowered, for the comparison alone: "Day.ZIP" keeps its spelling,
  // while "day" becomes "day.zip".
  std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (tail != ".zip") name += ".zip";
  return name;
}

std::string display_path(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const Decoded d = decode_utf8(raw, at);
    if (d.length == 0) {
      // The bytes of U+FFFD. Advancing by one byte gives each undecodable byte its own mark and
      // lets decoding resume at the next valid sequence.
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(raw, at, d.length);
      at += d.length;
    }
  }
  return out;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto nanos = duration_cast<nanoseconds>(when.time_since_epoch()).count();
  std::int64_t seconds = nanos / 1'000'000'000;
  std::int64_t fraction = nanos % 1'000'000'000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ns becomes second -1
  // with fraction 999999999.
  if (fraction < 0) fraction += 1'000'000'000, --seconds;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  std::array<char, 64> out{};
  std::size_t n = std::strftime(out.data(), out.size(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (fraction != 0) {
    // Drops groups of three trailing zeros: 120000000 shrinks to 120 with 3 digits and prints
    // ".120". The zero padding matters for 5000000, which must print ".005", not ".5".
    int digits = 9;
    while (digits > 3 && fraction % 1000 == 0) fraction /= 1000, digits -= 3;
    n += static_cast<std::size_t>(std::snprintf(out.data() + n, out.size() - n, ".%0*lld", digits,
                                                static_cast<long long>(fraction)));
  }
  return std::string(out.data(), n) + "+00:00";
}

std::string local_stamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  std::array<char, 32> out{};
  const std::size_t n = std::strftime(out.data(), out.size(), "%Y-%m-%d_%H-%M-%S", &tm);
  return std::string(out.data(), n);
}

}  // namespace zelvora::backup
