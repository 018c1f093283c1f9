#include "shell/window/window_bridge.hh"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "shell/window/gobject_ptr.hh"

namespace zelvora::shell {

namespace {

constexpr const char* kOrigin = "zelvora://localhost/";

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

// How long the main loop waits for a call's answer in place before leaving it to come back
// through the loop. Most calls (a statement on a quiet database) end well within it and are
// answered at once, sparing the loop its wake-up; a slow one never holds the window longer.
constexpr auto kAnswerInPlace = std::chrono::microseconds(200);

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

static_assert(static_cast<std::size_t>(Lane::commands) + 1 == std::tuple_size_v<CallsInFlight>);

// The page's reply and what answers it. The worker writes the answer (as text, made there); the
// main loop sends it, in place when it came within kAnswerInPlace, otherwise from a job the
// worker posts. The reply and the context are only ever used and released on the main loop.
struct Handoff {
  std::mutex mutex;
  bool waiting = true;  // the main loop still waits in on_call
  std::optional<Result<std::string>> answer;
  ReplyPtr reply;
  GObjectPtr<JSCContext> js;
  std::shared_ptr<CallsInFlight> in_flight;
  Lane lane = Lane::commands;

  // On the main loop, once the answer is in.
  void send() {
    ReplyPtr to = std::move(reply);
    GObjectPtr<JSCContext> context = std::move(js);
    --(*in_flight)[static_cast<std::size_t>(lane)];
    if (*answer) {
      return_text(to.get(), context.get(), **answer);
    } else {
      webkit_script_message_reply_return_error_message(to.get(), answer->error().c_str());
    }
  }
};

Result<std::string> answer_text(const Result<Json>& result) {
  if (!result) return fail(result.error());
  return page_json_text(result.value());
}

}  // namespace

struct WindowBridge::Life {
  std::atomic<bool> alive{true};
  WebKitWebView* view;
};

WindowBridge::WindowBridge(Shell& shell, WebKitWebView* view, WebKitUserContentManager* content)
    : shell_(shell),
      view_(view),
      content_(content),
      life_(std::make_shared<Life>()),
      in_flight_(std::make_shared<CallsInFlight>()) {
  life_->view = view;
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "zelvora", nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::zelvora", G_CALLBACK(on_message), this);
}

WindowBridge::~WindowBridge() {
  page_gone_.request_stop();
  life_->alive = false;
  g_signal_handlers_disconnect_by_data(content_, this);
  if (ticket_) shell_.events().detach_page(page_id_, ticket_);
}

bool WindowBridge::own_page() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && std::string_view(uri).starts_with(kOrigin);
}

void WindowBridge::page_committed() {
  if (ticket_) shell_.events().detach_page(page_id_, ticket_);
  // The calls of the page that went are answered to nobody.
  page_gone_.request_stop();
  page_gone_ = std::stop_source();
  page_id_ = "window-main-" + std::to_string(++pages_);
  ticket_ = shell_.events().attach_page(
      page_id_, [this, life = life_](std::int64_t handler, const Json& event) {
        std::string script = "window.__ZELVORA__&&window.__ZELVORA__.__deliver(" +
                             std::to_string(handler) + "," + page_json_text(event) + ");";
        post_to_main_loop([life, script = std::move(script)] {
          if (!life->alive) return;
          webkit_web_view_evaluate_javascript(life->view, script.c_str(), -1, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
        });
      });
}

gboolean WindowBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<WindowBridge*>(self)->on_call(value, reply);
  return TRUE;
}

void WindowBridge::on_call(JSCValue* value, WebKitScriptMessageReply* raw_reply) {
  ReplyPtr reply(webkit_script_message_reply_ref(raw_reply));
  GObjectPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  GCharPtr text(jsc_value_to_string(value));
  auto call = parse_page_call(text ? text.get() : "");
  if (!call) {
    webkit_script_message_reply_return_error_message(reply.get(), call.error().c_str());
    return;
  }
  Caller caller;
  caller.page_id = page_id_;
  caller.own_page = own_page();
  caller.gone = page_gone_.get_token();

  // A quick read is answered here, without a worker's round trip, unless a call of its lane or
  // of the control lane (a database's close) is still out: it must not pass one sent before it.
  const Lane lane = lane_of(call->name);
  unsigned& lane_in_flight = (*in_flight_)[static_cast<std::size_t>(lane)];
  if (lane_in_flight == 0 && (*in_flight_)[static_cast<std::size_t>(Lane::control)] == 0) {
    if (std::optional<Json> now = shell_.answer_at_once(caller, call->name, call->args)) {
      return return_text(reply.get(), js.get(), page_json_text(*now));
    }
  }
  ++lane_in_flight;

  auto handoff = std::make_shared<Handoff>();
  handoff->reply = std::move(reply);
  handoff->js = std::move(js);
  handoff->in_flight = in_flight_;
  handoff->lane = lane;
  auto done = [handoff](Result<Json> result) {
    Result<std::string> text = answer_text(result);
    std::lock_guard lock(handoff->mutex);
    handoff->answer = std::move(text);
    if (!handoff->waiting) post_to_main_loop([handoff] { handoff->send(); });
  };
  shell_.submit(std::move(caller), std::move(call->name), std::move(call->args), std::move(done));

  const auto deadline = std::chrono::steady_clock::now() + kAnswerInPlace;
  for (;;) {
    bool answered = false;
    bool expired = false;
    {
      std::lock_guard lock(handoff->mutex);
      answered = handoff->answer.has_value();
      expired = !answered && std::chrono::steady_clock::now() >= deadline;
      if (answered || expired) handoff->waiting = false;
    }
    if (answered) return handoff->send();
    if (expired) return;  // the worker posts it to the loop
    std::this_thread::yield();
  }
}

}  // namespace zelvora::shell
