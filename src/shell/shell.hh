// The Shell core shared by both transports (the window and the loopback server): one funnel for
// page calls, the plugin registry, the one managed TerminalState, the AppHandle, and the page
// script that every page gets before its own.
//
// Shell::call routes a name:
//   "plugin:FAMILY|CMD" -> capability check -> the plugin named FAMILY -> its command;
//   anything else       -> the application's command handler (invoke_handler).
// Every refusal text is written here, once.
//
// Threads: call() may run on any thread (the window runs it on the lanes' pools, the loopback on
// its server's workers, which take turns by lane); the registry
// is fixed once the Shell is built. AppHandle::emit may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.hh"
#include "lib/command_table.hh"
#include "lib/json.hh"
#include "lib/result.hh"
#include "shell/plugin.hh"
#include "shell/plugins/event_plugin.hh"
#include "shell/worker_pool.hh"
#include "terminal/terminal_state.hh"

namespace zelvora::shell {

// The application's command handler: false when `name` is none of its commands (nothing was
// answered), true with `answer` set otherwise.
using InvokeHandler = std::function<bool(std::string_view name, const Json& args,
                                         CommandContext& ctx, std::optional<Result<Json>>& answer)>;

// Builds one plugin over the Shell's own AppHandle (which outlives every plugin).
using PluginFactory = std::function<std::unique_ptr<Plugin>(const AppHandle& app)>;

// Which transport a page script is made for.
enum class PageTransport { window, loopback };

// Diagnostics the page script may run once at start, logging what came back to the console:
// `self_test` exercises one refused call and one event, and reports the loaded page's language,
// direction, platform name and secure-context facilities (the window's test reads the lines);
// with `self_test`, a non-empty `self_test_locale` is then saved as the page's language, for a
// restart to find; `bench_calls` times that many SQL round trips (bench/bridge).
struct PageDiagnostics {
  bool self_test = false;
  std::string self_test_locale;
  int bench_calls = 0;
};

// Calls run on one of four lanes of workers, each its own pool, so that calls of one kind that
// hang (endless statements, stalled transfers, a terminal test waiting out its time) cannot
// starve the others, and a cancel never waits behind the call it cancels:
//   control   event service, the HTTP fetch's bookkeeping (fetch, fetch_cancel,
//             fetch_cancel_body), SQL close: quick calls that never wait on anything outside
//   sql       the other SQL calls
//   http      fetch_send and fetch_read_body (a transfer, a body's encoding)
//   commands  the application's commands and every other plugin's
enum class Lane { control, sql, http, commands };

Lane lane_of(std::string_view name);

struct LaneSizes {
  unsigned control = 2;
  unsigned sql = 4;  // one connection per database: more would only wait for it
  unsigned http = 8;
  unsigned commands = 4;
};

struct ShellParts {
  std::filesystem::path data_dir;
  std::string server_api_base;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::vector<PluginFactory> plugin_factories;  // built after `plugins`, in this order
  std::unique_ptr<terminal::TerminalState> terminal_state;  // a fresh one when null
  InvokeHandler handler;                                    // answers nothing when empty
  LaneSizes lanes;
};

class Shell {
 public:
  explicit Shell(ShellParts parts);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // One page call. Fails with:
  //   "Command NAME not allowed by ACL"  the capability refuses a plugin command for the caller's
  //                                      window, or the caller's page is not the application's own;
  //   "plugin FAMILY not found"          the capability allows it but no such plugin is registered;
  //   "Command NAME not found"           the plugin or the application has no such command;
  // or with the command's own error text.
  Result<Json> call(const Caller& caller, std::string_view name, const Json& args);

  // The call on this thread, unless its caller is gone already: then it is not run and fails
  // with "the caller is gone". For a transport whose own workers take turns by lane (lane_of).
  Result<Json> call_unless_gone(const Caller& caller, std::string_view name, const Json& args);

  // The same call on its lane's workers; `done` gets the answer there. A call whose caller is
  // gone before a worker takes it is not run: it fails with "the caller is gone".
  void submit(Caller caller, std::string name, Json args, std::function<void(Result<Json>)> done);

  // The call's answer at once on this thread when its plugin can give it so (a read on an idle
  // database: Plugin::answer_at_once), after the same checks as call(); nothing otherwise (a
  // refusal included), with nothing run: the caller then submits it. Only ever an answer call()
  // would have given.
  std::optional<Json> answer_at_once(const Caller& caller, std::string_view name, const Json& args);

  // Starts every plugin's early work (Plugin::start_early), before the page exists.
  void start_early();

  // The script that installs window.__ZELVORA__ for `transport` (with the OS plugin's platform
  // name), followed by every plugin's init script in registration order.
  std::string page_script(PageTransport transport, PageDiagnostics diagnostics = {}) const;

  AppHandle& app() { return app_; }
  EventPlugin& events() { return *events_; }

 private:
  Result<Json> call_plugin(const Caller& caller, std::string_view name, const Json& args);
  Result<Json> call_application(std::string_view name, const Json& args);
  Plugin* find_plugin(std::string_view family) const;

  std::string server_api_base_;
  std::unique_ptr<terminal::TerminalState> terminal_state_;
  AppHandle app_;
  InvokeHandler handler_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  EventPlugin* events_ = nullptr;
  // Declared last: destroyed first, so queued calls finish while everything they use is alive.
  WorkerPool control_;
  WorkerPool sql_;
  WorkerPool http_;
  WorkerPool commands_;
};

// The text of the interface script itself (embedded from page_init.js at build time).
std::string_view page_interface_script();

// One page call as both transports carry it: {"cmd": NAME, "args": {...}}.
struct PageCall {
  std::string name;
  Json args;  // an empty object when the message has none (or null)
};

// Page messages nest far less deeply than this (a batch's statements are four levels down);
// parsing and copying a value is recursive, so deeper ones are refused before they are read.
inline constexpr std::size_t kMaxPageJsonDepth = 64;

// The JSON value in a message from the page. Fails with "the message is nested deeper than 64
// levels" or with "the message is not JSON".
Result<Json> parse_page_json(std::string_view text);

// The call in `text`. Fails with parse_page_json's texts, or with
// "expected {"cmd": NAME, "args": {...}}" when it is no object with a text "cmd".
Result<PageCall> parse_page_call(std::string_view text);

// The JSON text of an answer or an event for the page (between `before` and `after`, which wrap
// it in a record without copying it); bytes that are not UTF-8 become U+FFFD. Binary values (a
// blob column) are written as an array of byte values, without ever being one JSON number each
// in memory.
std::string page_json_text(const Json& value, std::string_view before = {}, std::string_view after = {});

}  // namespace zelvora::shell
