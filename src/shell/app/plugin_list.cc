#include "shell/app/plugin_list.hh"

#include "shell/plugins/opener_plugin.hh"
#include "shell/plugins/os_plugin.hh"
#include "shell/plugins/sql_plugin.hh"

namespace zelvora::shell {

std::vector<PluginFactory> startup_plugins() {
  std::vector<PluginFactory> plugins;
  plugins.push_back([](const AppHandle&) { return make_opener_plugin(); });
  // HTTP fetch goes here, between the opener and SQL, once its plugin lands.
  plugins.push_back([](const AppHandle& app) { return make_sql_plugin(app); });
  plugins.push_back([](const AppHandle&) { return make_os_plugin(); });
  return plugins;
}

}  // namespace zelvora::shell
