// The window "main": a GTK 3 window with one WebKitGTK 4.1 web view showing index.html from the
// application's own origin (the custom scheme zelvora://localhost, answered from the asset
// table). Page calls come through a script message handler with reply and run on the Shell's
// worker pool; answers and events go back on the GTK main loop. The page's console is written to
// standard output.
#pragma once

#include <functional>

#include "lib/result.hh"
#include "shell/app/app_context.hh"
#include "shell/shell.hh"

namespace zelvora::shell {

// What the window's web processes take from the environment; called before any thread starts,
// since it sets variables of the process.
void prepare_window_environment();

// Creates the window, calls `started` once it is shown (a failure ends the run) and runs the
// main loop until the window is closed. Fails when there is no display or no window.
Result<Unit> run_main_window(Shell& shell, const AppContext& context,
                             const std::function<Result<Unit>()>& started);

}  // namespace zelvora::shell
