#include "shell/window/window_bridge.hh"

#include <atomic>
#include <utility>

#include "shell/window/gobject_ptr.hh"

namespace zelvora::shell {

namespace {

constexpr const char* kOrigin = "zelvora://localhost/";

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

}  // namespace

struct WindowBridge::Life {
  std::atomic<bool> alive{true};
  WebKitWebView* view;
};

WindowBridge::WindowBridge(Shell& shell, WebKitWebView* view, WebKitUserContentManager* content)
    : shell_(shell), view_(view), content_(content), life_(std::make_shared<Life>()) {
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

  auto answer = [reply = std::shared_ptr<WebKitScriptMessageReply>(std::move(reply)),
                 js = std::shared_ptr<JSCContext>(std::move(js))](Result<Json> result) {
    post_to_main_loop([reply, js, result = std::move(result)]() mutable {
      if (result) {
        std::string answer = page_json_text(*result);
        GObjectPtr<JSCValue> value(jsc_value_new_string(js.get(), answer.c_str()));
        webkit_script_message_reply_return_value(reply.get(), value.get());
      } else {
        webkit_script_message_reply_return_error_message(reply.get(), result.error().c_str());
      }
    });
  };
  shell_.submit(std::move(caller), std::move(call->name), std::move(call->args), std::move(answer));
}

}  // namespace zelvora::shell
