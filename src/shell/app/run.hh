// run: the start-up of the executable, in its fixed order (builder, plugins, managed state,
// command handler, set-up step, context on its own thread, build, event loop). Answers the
// process's exit status: 0 when the window was closed or the loopback server was stopped, 101
// on any start-up failure (its text on standard error), 2 for a wrong command line.
#pragma once

namespace zelvora::shell {

int run(int argc, char** argv);

}  // namespace zelvora::shell
