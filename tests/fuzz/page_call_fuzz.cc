// A page message as either transport receives it: parsed, refused when too deep, its arguments
// decoded by every command's schema, and written back as the page's JSON text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "lib/command_schemas.hh"
#include "shell/shell.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = zelvora::shell::parse_page_call(text);
  if (!call) return 0;
  std::apply(
      [&](const auto&... schema) {
        auto decode = [&](const auto& one) {
          try {
            (void)one.decode(call->args);
          } catch (const zelvora::DecodeError&) {
            // the page's error text: the expected end for most inputs
          }
        };
        (decode(schema), ...);
      },
      zelvora::commands::all_schemas);
  (void)zelvora::shell::page_json_text(call->args);
  return 0;
}
