#include "lib/args.hh"

#include <limits>

namespace zelvora {
namespace {

// How the page's value looks, in the words the decoding errors use.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "a sequence";
    case Json::value_t::object:
      return "a map";
    default:
      return "a value";
  }
}

[[noreturn]] void wrong_type(const Json& value, std::string_view expected, const std::string& prefix) {
  throw DecodeError(prefix + "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

[[noreturn]] void out_of_range(const Json& value, std::string_view expected,
                               const std::string& prefix) {
  throw DecodeError(prefix + "invalid value: " + describe(value) + ", expected " +
                    std::string(expected));
}

// An unsigned integer no larger than `max`; floats (even 1.0) and negatives are refused.
std::uint64_t unsigned_within(const Json& value, std::uint64_t max, std::string_view expected,
                              const std::string& prefix) {
  if (!value.is_number_integer()) wrong_type(value, expected, prefix);
  if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
    out_of_range(value, expected, prefix);
  }
  const auto n = value.get<std::uint64_t>();
  if (n > max) out_of_range(value, expected, prefix);
  return n;
}

}  // namespace

ArgReader::ArgReader(const Json& args, std::string_view command)
    : args_(args), command_(command) {}

// The value under `key`, or nullptr when the key is missing (or the arguments are no object).
static const Json* find_key(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

std::string ArgReader::prefix(std::string_view key) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: ";
}

const Json& ArgReader::required(std::string_view key) const {
  const Json* value = find_key(args_, key);
  if (value == nullptr) {
    throw DecodeError(prefix(key) + "command " + command_ + " missing required key " +
                      std::string(key));
  }
  return *value;
}

const Json* ArgReader::optional(std::string_view key) const {
  const Json* value = find_key(args_, key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

std::string ArgReader::text(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_string()) wrong_type(value, "a string", prefix(key));
  return value.get<std::string>();
}

std::optional<std::string> ArgReader::optional_text(std::string_view key) const {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) wrong_type(*value, "a string", prefix(key));
  return value->get<std::string>();
}

std::uint32_t ArgReader::u32(std::string_view key) const {
  return static_cast<std::uint32_t>(unsigned_within(
      required(key), std::numeric_limits<std::uint32_t>::max(), "u32", prefix(key)));
}

std::int64_t ArgReader::i64(std::string_view key) const {
  const Json& value = required(key);
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out_of_range(value, "i64", prefix(key));
    }
    return static_cast<std::int64_t>(n);
  }
  wrong_type(value, "i64", prefix(key));
}

std::optional<std::uint64_t> ArgReader::optional_u64(std::string_view key) const {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  return unsigned_within(*value, std::numeric_limits<std::uint64_t>::max(), "u64", prefix(key));
}

std::vector<std::uint8_t> ArgReader::bytes(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_array()) wrong_type(value, "a sequence", prefix(key));
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    out.push_back(static_cast<std::uint8_t>(unsigned_within(element, 255, "u8", prefix(key))));
  }
  return out;
}

}  // namespace zelvora
