// The capability of the window "main": the flat table of plugin commands the page may call,
// compiled in from config/. The application's own commands are outside it.
#pragma once

#include <string_view>

namespace zelvora::shell {

// True when the window may call "plugin:PLUGIN|COMMAND".
bool capability_allows(std::string_view window_label, std::string_view plugin,
                       std::string_view command);

}  // namespace zelvora::shell
