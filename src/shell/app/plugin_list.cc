/*
 * Builds the factories that run() hands to the builder one by one; each makes its plugin only when
 * it is called with the application handle.
 */
#include "shell/app/plugin_list.hh"

#include "config/app_identity.hh"

#include "shell/plugins/http_plugin.hh"
#include "shell/plugins/opener_plugin.hh"
#include "shell/plugins/os_plugin.hh"
#include "shell/plugins/sql_plugin.hh"
#include "shell/server_api_base.hh"

namespace zelvora::shell {

std::vector<PluginFactory> startup_plugins() {
  std::vector<PluginFactory> plugins;
  plugins.push_back([](const AppHandle&) { return make_opener_plugin(); });
  // The base address is asked for when the factory runs, not when the list is built.
  plugins.push_back([](const AppHandle&) { return make_http_plugin(server_api_base()); });
  plugins.push_back([](const AppHandle& app) {
    return make_sql_plugin(app, {}, std::string(config::kPageDatabase));
  });
  plugins.push_back([](const AppHandle&) { return make_os_plugin(); });
  return plugins;
}

}  // namespace zelvora::shell
