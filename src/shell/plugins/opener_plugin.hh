// The opener plugin ("plugin:opener|…"): hands an address or a folder to the desktop's own
// handler, and its page script sends the links a user opens "in a new window" there.
//
//   open_url           {url}  -> null; only addresses matching the opener scope (mailto:*, tel:*,
//                                http://*, https://*), else "Not allowed to open url URL"
//   reveal_item_in_dir {path} -> null; opens the folder holding an existing absolute path, else
//                                "cannot reveal PATH: no such file or folder"
//
// The handler is started as `program ARG` from an argument vector (never through a shell) and is
// not waited for; a failure to start it answers "cannot start PROGRAM: REASON".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/plugin.hh"

namespace zelvora::shell {

// True when `url` matches one of the opener scope's patterns ("*" stands for any text).
bool opener_scope_allows(std::string_view url);

// `program` is "xdg-open" in the application; tests pass a recorder of their own.
std::unique_ptr<Plugin> make_opener_plugin(std::string program = "xdg-open");

}  // namespace zelvora::shell
