// The application context: identity, the window, the capability and the embedded page files,
// all fixed at build time. build_context() runs on its own thread with an 8 MiB stack.
#pragma once

#include <span>

#include "config/app_identity.hh"
#include "config/capability_table.hh"
#include "lib/result.hh"
#include "shell/assets.hh"

namespace zelvora::shell {

struct AppContext {
  config::Identity identity;
  config::WindowConfig window;
  std::span<const config::AllowedCommand> capability;
  std::span<const EmbeddedAsset> assets;
  std::string_view window_icon = "/logo.png";  // scaled to config::kWindowIconSize
};

AppContext build_context();

// Runs build_context() on the context thread and waits for it. Fails with the fatal text of
// start-up: the thread could not be made, or the context failed while it was being made.
Result<AppContext> build_context_on_thread();

}  // namespace zelvora::shell
