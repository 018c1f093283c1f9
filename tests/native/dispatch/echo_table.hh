// A stand-in command table for tests: one row per schema that decodes exactly as the real row
// does and answers the decoded values keyed by their page names, so decoding can be checked for
// every command whether or not its module is built.
#pragma once

#include <tuple>

#include "lib/command_schemas.hh"

namespace zelvora::testing {

template <class T>
Json echo_field(const T& value) {
  return Json(value);
}

template <class T>
Json echo_field(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

template <class Args>
Json echo_of(const Args& decoded) {
  Json out = Json::object();
  std::apply([&](const auto&... k) { ((out[std::string(k.name)] = echo_field(decoded.*(k.field))), ...); },
             Args::keys());
  return out;
}

inline CommandTable echo_table() {
  CommandTable table;
  std::apply(
      [&](const auto&... schema) {
        (table.push_back(commands::make_row(
             schema, [](const auto& decoded, CommandContext&) -> Result<Json> {
               return echo_of(decoded);
             })),
         ...);
      },
      commands::all_schemas);
  return table;
}

}  // namespace zelvora::testing
