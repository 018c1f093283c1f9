#include "lib/plain_json.hh"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace zelvora {

namespace {

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // The whole text as one value, or false.
  bool read_document(Json& out) {
    skip_blanks();
    if (!read_value(out)) return false;
    skip_blanks();
    return at_ == end_;
  }

 private:
  void skip_blanks() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool take_word(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  bool read_value(Json& out) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return read_object(out);
      case '[': return read_array(out);
      case '"': {
        std::string text;
        if (!read_text(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': out = true; return take_word("true");
      case 'f': out = false; return take_word("false");
      case 'n': out = nullptr; return take_word("null");
      default: return read_number(out);
    }
  }

  // Counts one level of nesting for as long as it lives.
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(++d) {}
    ~Level() { --depth; }
  };

  bool read_object(Json& out) {
    Level level(depth_);
    if (depth_ > kPlainJsonMaxDepth) return false;
    ++at_;
    out = Json::object();
    // A page's objects have a few keys: room for them at once, not one growth per key.
    out.get_ref<Json::object_t&>().reserve(4);
    skip_blanks();
    if (take('}')) return true;
    for (;;) {
      std::string key;
      if (at_ == end_ || *at_ != '"' || !read_text(key)) return false;
      skip_blanks();
      if (!take(':')) return false;
      skip_blanks();
      // As Json::parse does: a repeated key keeps its first place and takes the last value.
      if (!read_value(out[key])) return false;
      skip_blanks();
      if (take('}')) return true;
      if (!take(',')) return false;
      skip_blanks();
    }
  }

  bool read_array(Json& out) {
    Level level(depth_);
    if (depth_ > kPlainJsonMaxDepth) return false;
    ++at_;
    out = Json::array();
    skip_blanks();
    if (take(']')) return true;
    for (;;) {
      Json item;
      if (!read_value(item)) return false;
      out.push_back(std::move(item));
      skip_blanks();
      if (take(']')) return true;
      if (!take(',')) return false;
      skip_blanks();
    }
  }

  // The bytes after a lead byte of a UTF-8 sequence, checked as Unicode's well-formed table
  // has them (no overlong form, no surrogate, nothing past U+10FFFF).
  bool take_continuation(unsigned char lead) {
    unsigned char low = 0x80, high = 0xBF;
    int more = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (int i = 0; i < more; ++i, low = 0x80, high = 0xBF) {
      if (at_ == end_) return false;
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte < low || byte > high) return false;
      ++at_;
    }
    return true;
  }

  bool read_text(std::string& out) {
    ++at_;
    const char* run = at_;  // plain bytes not yet copied
    while (at_ < end_) {
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') {
        out.append(run, at_);
        ++at_;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte >= 0x80) {
        ++at_;
        if (!take_continuation(byte)) return false;
        continue;
      }
      if (byte != '\\') {
        ++at_;
        continue;
      }
      out.append(run, at_);
      if (++at_ == end_) return false;
      switch (*at_) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;  // \u: left to Json::parse
      }
      run = ++at_;
    }
    return false;
  }

  std::size_t take_digits() {
    const char* from = at_;
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return static_cast<std::size_t>(at_ - from);
  }

  bool read_number(Json& out) {
    const char* from = at_;
    const bool negative = take('-');
    const char* digits = at_;
    const std::size_t whole = take_digits();
    if (whole == 0 || (whole > 1 && *digits == '0')) return false;
    bool fraction = false;
    if (take('.')) {
      if (take_digits() == 0) return false;
      fraction = true;
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (!take('+')) take('-');
      if (take_digits() == 0) return false;
      fraction = true;
    }
    if (fraction) {
      double value = 0;
      auto [end, ec] = std::from_chars(from, at_, value);
      if (ec != std::errc() || end != at_ || !std::isfinite(value)) return false;
      out = value;
      return true;
    }
    if (whole > 18) return false;  // might not fit: Json::parse knows what it becomes
    std::uint64_t value = 0;
    std::from_chars(digits, at_, value);
    if (negative) {
      out = -static_cast<std::int64_t>(value);
    } else {
      out = value;
    }
    return true;
  }

  const char* at_;
  const char* end_;
  int depth_ = 0;
};

}  // namespace

std::optional<Json> read_plain_json(std::string_view text) {
  Json value;
  if (!PlainReader(text).read_document(value)) return std::nullopt;
  return value;
}

}  // namespace zelvora
