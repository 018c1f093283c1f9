// The shell plugins of start-up, in their order: opener, HTTP fetch, SQL, OS information.
#pragma once

#include <vector>

#include "shell/shell.hh"

namespace zelvora::shell {

std::vector<PluginFactory> startup_plugins();

}  // namespace zelvora::shell
