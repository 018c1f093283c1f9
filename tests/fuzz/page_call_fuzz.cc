// A page message as either transport receives it: parsed, refused when too deep, its arguments
// decoded by every command's schema, and written back as the page's JSON text (the text
// Json::dump writes). What the quick
// reader answers must be what Json::parse gives (CBOR tells the kinds of numbers apart).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "lib/command_schemas.hh"
#include "lib/plain_json.hh"
#include "shell/shell.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.size() < 4096) {
    if (auto quick = zelvora::read_plain_json(text)) {
      const zelvora::Json full = zelvora::Json::parse(text, nullptr, false);
      if (full.is_discarded() || zelvora::Json::to_cbor(*quick) != zelvora::Json::to_cbor(full)) std::abort();
    }
  }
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
  // The page's text of a value is what Json::dump writes (invalid UTF-8 replaced).
  if (zelvora::shell::page_json_text(call->args) !=
      call->args.dump(-1, ' ', false, zelvora::Json::error_handler_t::replace)) {
    std::abort();
  }
  return 0;
}
