/*
 * Gathers the parts of start-up and moves them into a new Shell. The set-up hook is not among
 * those parts: it stays in the builder, which must therefore outlive build until run_setup has
 * been called.
 */
#include "shell/app/app_builder.hh"

#include "shell/server_api_base.hh"

namespace zelvora::shell {

AppBuilder& AppBuilder::plugin(PluginFactory factory) {
  plugins_.push_back(std::move(factory));
  return *this;
}

bool AppBuilder::manage(std::unique_ptr<terminal::TerminalState> state) {
  if (terminal_state_) return false;
  terminal_state_ = std::move(state);
  return true;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

std::unique_ptr<Shell> AppBuilder::build(const AppContext&, std::filesystem::path data_dir) {
  ShellParts parts;
  parts.data_dir = std::move(data_dir);
  parts.server_api_base = server_api_base();
  // The plugins, state and handler are moved out, so one builder serves one build.
  parts.plugin_factories = std::move(plugins_);
  parts.terminal_state = std::move(terminal_state_);
  parts.handler = std::move(handler_);
  return std::make_unique<Shell>(std::move(parts));
}

// Without a hook, set-up counts as success.
Result<Unit> AppBuilder::run_setup(Shell& shell) const {
  return setup_ ? setup_(shell) : Result<Unit>(Unit{});
}

}  // namespace zelvora::shell
