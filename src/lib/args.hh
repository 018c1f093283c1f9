// ArgReader: decodes one command's page arguments key by key, in the order the caller asks.
// The first failure throws DecodeError whose text is exactly what the page receives:
//   invalid args `KEY` for command `CMD`: <cause>
// with <cause> "command CMD missing required key KEY" for a missing key, or the JSON reader's
// description of a type or range mismatch. Texts are returned exactly as received.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hh"

namespace zelvora {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgReader {
 public:
  ArgReader(const Json& args, std::string_view command);

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  std::int64_t i64(std::string_view key) const;
  std::optional<std::uint64_t> optional_u64(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;

 private:
  std::string prefix(std::string_view key) const;
  // The value of a required key; throws the missing-key text when absent.
  const Json& required(std::string_view key) const;
  // The value of an optional key; nullptr when missing or null.
  const Json* optional(std::string_view key) const;

  const Json& args_;
  std::string command_;
};

}  // namespace zelvora
