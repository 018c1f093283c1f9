// The window's side of the page bridge: the calls that come through the script message handler
// "zelvora" (answered from the main loop once a worker has run them, or at once when it is a
// quick read: Shell::answer_at_once) and the events that go to the page with evaluate-javascript.
//
// Threads: on_call(), page_committed() and close() run on the GTK main thread; workers only run
// the Shell call and post the answer back.
#pragma once

#include <webkit2/webkit2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "shell/shell.hh"

namespace zelvora::shell {

// Calls submitted and not yet answered, one count per Lane; only the main loop touches it.
using CallsInFlight = std::array<unsigned, 4>;

class WindowBridge {
 public:
  WindowBridge(Shell& shell, WebKitWebView* view, WebKitUserContentManager* content);
  ~WindowBridge();
  WindowBridge(const WindowBridge&) = delete;
  WindowBridge& operator=(const WindowBridge&) = delete;

  // A new document is in the view: the previous page's subscriptions end, and its calls still
  // running learn that their caller is gone.
  void page_committed();

 private:
  struct Life;  // shared with posted answers, so none touches the view after the window is gone

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void on_call(JSCValue* value, WebKitScriptMessageReply* reply);
  void deliver(std::int64_t handler, const Json& event);
  bool own_page() const;

  Shell& shell_;
  WebKitWebView* view_;
  WebKitUserContentManager* content_;
  std::shared_ptr<Life> life_;
  // Calls submitted and not yet answered (shared with their answers).
  std::shared_ptr<CallsInFlight> in_flight_;
  std::string page_id_;
  std::uint64_t ticket_ = 0;
  std::uint64_t pages_ = 0;
  std::stop_source page_gone_;
};

}  // namespace zelvora::shell
