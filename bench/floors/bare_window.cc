// The floors of the window's figures: a bare GTK window with a WebKitGTK view and nothing of ours.
//   bare_window echo N   the page posts N messages of a page call's size to a script message
//                        handler with reply, answered at once with a text of the answer's size;
//                        it logs "FLOOR echo {json}" timed as bench/bridge times the program.
//   bare_window page [W H]  a small right-to-left page in a W x H window (1366 x 768); logs
//                        "FLOOR painted MS" once its first frame ran (MS: since its navigation
//                        began).
// Console lines go to standard output, as the program's do.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The same answer text the program gives for "SELECT 1".
constexpr const char* kAnswer = "[{\"1\":1}]";

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  // Read the message as the program does, so the copy out of the page is in the floor too.
  char* text = jsc_value_to_string(value);
  g_free(text);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kAnswer);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

std::string echo_page(int calls) {
  return R"(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
var calls = )" + std::to_string(calls) + R"(;
var message = { db: 'sqlite:bench.db', query: 'SELECT 1', values: [] };
function call() {
  var text = JSON.stringify({ cmd: 'plugin:sql|select', args: message });
  return window.webkit.messageHandlers.zelvora.postMessage(text).then(function (a) { return JSON.parse(a); });
}
)" + std::string(R"(
// Per batch of calls: the page's clock is too coarse for one call.
var BATCH = 100;
function timed() {
  var batches = [];
  var started = performance.now();
  function batch(left, t) {
    if (left === 0) { batches.push((performance.now() - t) * 1000 / BATCH); return Promise.resolve(); }
    return call().then(function () { return batch(left - 1, t); });
  }
  function next(i) {
    if (i * BATCH >= calls) return Promise.resolve();
    return batch(BATCH, performance.now()).then(function () { return next(i + 1); });
  }
  return next(0).then(function () {
    var total = performance.now() - started;
    batches.sort(function (a, b) { return a - b; });
    console.log('FLOOR echo ' + JSON.stringify({
      calls_per_second: batches.length * BATCH / (total / 1000),
      median_us: batches[batches.length >> 1],
      p99_us: batches[Math.min(batches.length - 1, Math.floor(batches.length * 0.99))],
    }));
  });
}
// As the program's page: on a settled page, after a few calls.
var warm = 0;
function warmUp() { return warm++ < 200 ? call().then(warmUp) : Promise.resolve(); }
window.addEventListener('load', function () { setTimeout(function () { warmUp().then(timed); }, 500); });
</script></body></html>)");
}

constexpr const char* kSmallPage = R"(<!doctype html>
<html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>نقطة البيع</title>
<style>body{font-family:sans-serif;margin:2rem} form{display:grid;gap:.5rem;max-width:20rem}</style>
</head><body><h1>تسجيل الدخول</h1>
<form><label>اسم المستخدم <input name="username"></label><label>الرمز <input name="pin" type="password"></label>
<button type="button">دخول</button></form>
<script>requestAnimationFrame(function () { setTimeout(function () { console.log('FLOOR painted ' + Math.round(performance.now())); }, 0); });</script>
</body></html>)";

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "echo" && mode != "page") {
    std::fprintf(stderr, "usage: bare_window echo N | bare_window page [WIDTH HEIGHT]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "bare_window: cannot open the display\n");
    return 1;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "zelvora", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::zelvora", G_CALLBACK(on_message), nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const bool sized = mode == "page" && argc > 3;
  gtk_window_set_default_size(GTK_WINDOW(window), sized ? std::atoi(argv[2]) : 1366,
                              sized ? std::atoi(argv[3]) : 768);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                            "settings", settings, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  const std::string html = mode == "echo" ? echo_page(argc > 2 ? std::atoi(argv[2]) : 2000) : kSmallPage;
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "https://floor.invalid/");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(settings);
  g_object_unref(content);
  return 0;
}
