// The OS-information plugin ("plugin:os|…"). Its page script publishes the platform name, which is
// all the page needs; the capability refuses every one of its commands, so `platform` is there
// only for callers inside the program.
#pragma once

#include <memory>
#include <string_view>

#include "shell/plugin.hh"

namespace zelvora::shell {

// "linux": the name the page compares with "android".
std::string_view os_platform_name();

std::unique_ptr<Plugin> make_os_plugin();

}  // namespace zelvora::shell
