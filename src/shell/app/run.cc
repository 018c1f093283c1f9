/*
 * Takes the process from its arguments to its exit status. The command line picks one of two
 * endings, the window or the loopback server, and both share the builder, the context, the data
 * folder and the Shell made in between. A failed Result from these steps, or an exception thrown
 * while building or running, becomes one line on standard error and the status 101.
 */
#include "shell/app/run.hh"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "shell/app/app_builder.hh"
#include "shell/app/app_context.hh"
#include "shell/app/data_folder.hh"
#include "shell/app/invoke_handler.hh"
#include "shell/app/plugin_list.hh"
#include "shell/app/serve_mode.hh"
#include "shell/window/main_window.hh"

namespace zelvora::shell {

namespace {

constexpr int kFatal = 101;

struct CommandLine {
  bool serve = false;
  std::uint16_t port = 0;
};

// The port counts only after the switch it belongs to: "--serve --port 8080" gives 8080, while
// "--port 8080 --serve" gives nullopt. Without a port the value stays 0.
std::optional<CommandLine> parse_command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--serve") {
      line.serve = true;
    } else if (arg == "--port" && i + 1 < argc && line.serve) {
      std::string_view value = argv[++i];
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), line.port);
      // The whole value must be a number that fits 16 bits: "80x" stops before its end and "70000"
      // is out of range, so both are refused.
      if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return line;
}

int fatal(std::string_view text) {
  // A string_view need not end in a null byte, so the length is passed as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return kFatal;
}

Result<Unit> setup_hook(Shell&) { return Unit{}; }

}  // namespace

int run(int argc, char** argv) {
  auto line = parse_command_line(argc, argv);
  if (!line) {
    std::fprintf(stderr, "usage: zelvora-pos [--serve [--port N]]\n");
    return 2;
  }
  // This comes before the first thread is started, since a thread inherits the signal mask of the
  // one that creates it.
  if (line->serve) block_stop_signals();
  else prepare_window_environment();

  AppBuilder builder;
  for (auto& plugin : startup_plugins()) builder.plugin(std::move(plugin));
  if (!builder.manage(std::make_unique<terminal::TerminalState>())) {
    return fatal("state for type TerminalState is already managed");
  }
  builder.invoke_handler(zelvora::invoke_handler);
  builder.setup(setup_hook);

  auto context = build_context_on_thread();
  if (!context) return fatal(context.error());

  std::filesystem::path data_dir = data_folder(context->identity.identifier);
  prepare_data_folder(data_dir);

  std::unique_ptr<Shell> shell;
  try {
    shell = builder.build(*context, data_dir);
  } catch (const std::exception& e) {
    return fatal(std::string("error while running the application: ") + e.what());
  }

  // The window's page waits on GTK and WebKit for some hundreds of milliseconds: what its first
  // calls need is made ready meanwhile.
  if (!line->serve) shell->start_early();

  Result<Unit> outcome = Unit{};
  try {
    // Only the window path is given the set-up step, as a callback it can run at its own moment.
    outcome = line->serve ? serve_until_signal(*shell, *context, line->port)
                          : run_main_window(*shell, *context, [&] { return builder.run_setup(*shell); });
  } catch (const std::exception& e) {
    outcome = fail(e.what());
  }
  if (!outcome) return fatal("error while running the application: " + outcome.error());
  return 0;
}

}  // namespace zelvora::shell
