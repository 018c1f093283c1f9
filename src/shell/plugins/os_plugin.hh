// The OS-information plugin ("plugin:os|…"). The platform name reaches the page through the
// shell's page script (window.__ZELVORA__.platform), which takes it from `os_platform_name`; the
// capability refuses every one of this plugin's commands, so `platform` is there only for callers
// inside the program.
#pragma once

#include <memory>
#include <string_view>

#include "shell/plugin.hh"

namespace zelvora::shell {

// "linux": the name the page compares with "android".
std::string_view os_platform_name();

std::unique_ptr<Plugin> make_os_plugin();

}  // namespace zelvora::shell
