// A shell plugin: a named family of page commands ("plugin:NAME|command"). The Shell core
// checks the capability before it asks a plugin, and owns the refusal texts; a plugin answers
// std::nullopt for a command it does not have (the Shell then answers "Command X not found").
//
// Threads: call() runs on a worker of the shell's pool, answer_at_once() on the window's main
// loop; plugins guard their own state.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora::shell {

// Who is calling: the window label and, for the event plugin, the page connection that owns the
// callbacks (one per web view or per loopback page). `own_page` is false when the window shows a
// page that the application did not serve itself; such a page may call nothing. `gone` is
// requested when the caller can no longer take the answer (its page went away, its connection
// closed): a call still running may stop early, one still waiting does not start.
struct Caller {
  std::string window_label = "main";
  std::string page_id;
  bool own_page = true;
  std::stop_token gone = {};
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Script injected into every page before its own scripts (may be empty).
  virtual std::string init_script() const { return {}; }
  virtual std::optional<Result<Json>> call(std::string_view command, const Json& args,
                                           const Caller& caller) = 0;
  // The answer call() would give, had on the calling thread (the window's main loop), for a call
  // that is sure to be quick and to change nothing when answered so; nothing otherwise, with
  // nothing changed: the call then goes to call() on a worker as ever. Failures are left to call().
  virtual std::optional<Json> answer_at_once(std::string_view, const Json&, const Caller&) {
    return std::nullopt;
  }
  // Begins, on a thread of the plugin's own, work the page's first calls will need, so that they
  // find it done; what they see must not change by it. The window starts it while GTK and WebKit
  // start.
  virtual void start_early() {}
};

}  // namespace zelvora::shell
