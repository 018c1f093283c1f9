// The application builder of start-up: collects, in registration order, the plugins, the one
// managed state, the command handler and the set-up step, then builds the Shell with the context.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "lib/result.hh"
#include "shell/app/app_context.hh"
#include "shell/shell.hh"

namespace zelvora::shell {

using SetupHook = std::function<Result<Unit>(Shell& shell)>;

class AppBuilder {
 public:
  AppBuilder& plugin(PluginFactory factory);
  // False when a TerminalState is already managed (the first one stays).
  bool manage(std::unique_ptr<terminal::TerminalState> state);
  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& setup(SetupHook hook);

  std::unique_ptr<Shell> build(const AppContext& context, std::filesystem::path data_dir);
  // Runs the set-up step (once the loop starts).
  Result<Unit> run_setup(Shell& shell) const;

 private:
  std::vector<PluginFactory> plugins_;
  std::unique_ptr<terminal::TerminalState> terminal_state_;
  InvokeHandler handler_;
  SetupHook setup_;
};

}  // namespace zelvora::shell
