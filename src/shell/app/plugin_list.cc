#include "shell/app/plugin_list.hh"

namespace zelvora::shell {

std::vector<PluginFactory> startup_plugins() {
  std::vector<PluginFactory> plugins;
  return plugins;
}

}  // namespace zelvora::shell
