// A quick reader for the JSON a page sends: objects, arrays, texts (UTF-8, the simple escapes),
// numbers, true, false and null. It answers only what it is sure of — the very value
// Json::parse would give, the same type for every number (a number without a sign is unsigned)
// and the same key order — and nothing for anything else (\u escapes, numbers of more than 18
// digits or out of range, bad text, nesting deeper than 64, any fault): Json::parse then
// decides.
#pragma once

#include <optional>
#include <string_view>

#include "lib/json.hh"

namespace zelvora {

std::optional<Json> read_plain_json(std::string_view text);

}  // namespace zelvora
