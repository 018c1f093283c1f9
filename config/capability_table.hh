// The capability "default" as a flat table: every plugin command the page may call, with the
// one window it is allowed for. Resolved here at build time; looked up by capability_allows().
#pragma once

#include <span>
#include <string_view>

namespace zelvora::config {

struct AllowedCommand {
  std::string_view window;
  std::string_view plugin;
  std::string_view command;
};

// Every allowed "plugin:PLUGIN|COMMAND" (113 rows: the core defaults, http, sql with its atomic
// batch, opener and nearpay). Nothing of the os plugin is here: its page script is enough.
std::span<const AllowedCommand> capability_table();

// Addresses the opener may open: "mailto:*", "tel:*", "http://*", "https://*" ("*" = anything).
std::span<const std::string_view> opener_scope();

}  // namespace zelvora::config
