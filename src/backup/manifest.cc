/*
 * Turns manifest text into a BackupManifest without building a JSON tree: parse_manifest feeds the
 * text to a ManifestReader, whose callbacks react to each parser event. The reader tracks nesting
 * depth and the latest top-level key, which together decide whether a value is stored, skipped or
 * refused. A callback that returns false ends the parse, and the reason waits in the reader until
 * result() turns it into a failure. result() therefore has to come after the parse.
 */
#include "backup/manifest.hh"

#include <array>
#include <limits>
#include <optional>

#include "lib/json.hh"

namespace zelvora::backup {
namespace {

// The first four values double as indexes into kFieldNames and seen_, so their order must match
// kFieldNames. `other` equals 4, one past both arrays, and must never be used as an index.
enum class Field { app, edition, version, database, other };

constexpr std::array<std::string_view, 4> kFieldNames = {"app", "edition", "version", "database"};

Field field_of(std::string_view key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == key) return static_cast<Field>(i);
  }
  return Field::other;
}

// Walks the parser's events and keeps only the top-level values of the four keys. A problem is
// recorded once and stops the parse; everything below the top level is skipped.
class ManifestReader final : public nlohmann::json_sax<Json> {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("a boolean"); }
  // The parser sends only numbers with a minus sign here, so for `version` even a well-formed
  // integer such as -1 is out of range.
  bool number_integer(number_integer_t value) override {
    if (!at_field()) return true;
    if (current_ != Field::version) return wrong_type("an integer");
    return refuse("invalid value for `version`: " + std::to_string(value) +
                  " (expected an unsigned 32-bit integer)");
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (!at_field()) return true;
    if (current_ != Field::version) return wrong_type("an integer");
    // Checked before the cast, which would otherwise wrap: 4294967295 is accepted, while
    // 4294967296 would turn into 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return refuse("invalid value for `version`: " + std::to_string(value) +
                    " (expected an unsigned 32-bit integer)");
    }
    manifest_.version = static_cast<std::uint32_t>(value);
    return taken();
  }
  // Besides 1.0 and 1e3, an integer too large for 64 bits arrives here as well. The message quotes
  // the number as written, not its rounded value.
  bool number_float(number_float_t, const string_t& written) override {
    if (!at_field()) return true;
    if (current_ != Field::version) return wrong_type("a number");
    return refuse("invalid type for `version`: " + written +
                  " (expected an unsigned 32-bit integer)");
  }
  bool string(string_t& value) override {
    if (!at_field()) return true;
    if (current_ == Field::version) return wrong_type("a text");
    field_text() = value;
    return taken();
  }
  bool binary(binary_t&) override { return scalar("binary data"); }
  bool start_object(std::size_t) override { return open("an object"); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override;
  bool end_array() override { return close(); }
  // Keys below the top level leave current_ alone. A repeated known key is refused before its
  // value is read; unknown keys may repeat.
  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    current_ = field_of(name);
    if (current_ != Field::other && seen_[index()]) {
      return refuse("duplicate field `" + name + "`");
    }
    return true;
  }
  // Returning false ends the parse; result() later hands out the stored text.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (!problem_) problem_ = e.what();
    return false;
  }

  // The recorded problem goes first, because a parse that stopped early also leaves fields unseen
  // and would be misreported as a missing field.
  Result<BackupManifest> result() const {
    if (problem_) return fail(*problem_);
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (!seen_[i]) return fail("missing field `" + std::string(kFieldNames[i]) + "`");
    }
    return manifest_;
  }

 private:
  std::size_t index() const { return static_cast<std::size_t>(current_); }
  // True when the value being read is that of one of the four keys at the top level.
  bool at_field() const { return depth_ == 1 && current_ != Field::other; }
  // Call only when at_field() holds and the field is not `version`; whatever is neither app nor
  // edition lands in database.
  std::string& field_text() {
    return current_ == Field::app       ? manifest_.app
           : current_ == Field::edition ? manifest_.edition
                                        : manifest_.database;
  }
  bool taken() {
    seen_[index()] = true;
    return true;
  }
  bool scalar(const char* kind) {
    if (depth_ == 0) return refuse(std::string("invalid type: ") + kind + ", expected an object");
    return at_field() ? wrong_type(kind) : true;
  }
  // In {"x": {"app": 1}} the inner object raises depth_ to 2, so its `app` is neither stored nor
  // type-checked.
  bool open(const char* kind) {
    if (depth_ == 0 && std::string_view(kind) != "an object") {
      return refuse(std::string("invalid type: ") + kind + ", expected an object");
    }
    if (at_field()) return wrong_type(kind);
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool wrong_type(const char* kind) {
    const char* expected = current_ == Field::version ? "an unsigned 32-bit integer" : "a text";
    return refuse("invalid type for `" + std::string(kFieldNames[index()]) + "`: " + kind +
                  " (expected " + expected + ")");
  }
  // Returns false so that a callback can pass it straight to the parser as the stop signal.
  bool refuse(std::string why) {
    if (!problem_) problem_ = std::move(why);
    return false;
  }

  BackupManifest manifest_;
  std::array<bool, 4> seen_{};
  Field current_ = Field::other;
  // 0 outside the top-level object, 1 directly inside it, more within nested objects and arrays.
  int depth_ = 0;
  std::optional<std::string> problem_;
};

bool ManifestReader::start_array(std::size_t) {
  return open("an array");
}

}  // namespace

Result<BackupManifest> parse_manifest(std::string_view text) {
  ManifestReader reader;
  // The returned flag can be ignored: each way of stopping early leaves its reason in the reader.
  Json::sax_parse(text.begin(), text.end(), &reader);
  return reader.result();
}

}  // namespace zelvora::backup
