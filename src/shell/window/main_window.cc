#include "shell/window/main_window.hh"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/window/gobject_ptr.hh"
#include "shell/window/script_dialogs.hh"
#include "shell/window/window_bridge.hh"

namespace zelvora::shell {

namespace {

constexpr const char* kScheme = "zelvora";
constexpr const char* kStartAddress = "zelvora://localhost/";

struct SchemeSource {
  std::span<const EmbeddedAsset> assets;
};

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& source = *static_cast<const SchemeSource*>(data);
  auto file = serve_asset(source.assets, webkit_uri_scheme_request_get_path(request));
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto size = static_cast<gint64>(file->bytes.size());
  GBytes* bytes = g_bytes_new(file->bytes.data(), file->bytes.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  std::string type = file->content_type;
  if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The logo from the asset table, as the 32 x 32 window icon.
GObjectPtr<GdkPixbuf> window_icon(const AppContext& context) {
  auto logo = serve_asset(context.assets, context.window_icon);
  if (!logo || logo->path != context.window_icon) return nullptr;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  bool ok =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(logo->bytes.data()),
                              logo->bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  GdkPixbuf* full = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!full) return nullptr;
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(
      full, config::kWindowIconSize, config::kWindowIconSize, GDK_INTERP_BILINEAR));
}

// ZELVORA_WINDOW_SELF_TEST=1 (with ZELVORA_WINDOW_SELF_TEST_LOCALE=ar|en) and
// ZELVORA_WINDOW_BENCH=N, for the window's test and benchmark.
PageDiagnostics diagnostics_requested() {
  PageDiagnostics diagnostics;
  const char* self_test = std::getenv("ZELVORA_WINDOW_SELF_TEST");
  diagnostics.self_test = self_test && std::string_view(self_test) == "1";
  const char* locale = std::getenv("ZELVORA_WINDOW_SELF_TEST_LOCALE");
  std::string_view wanted = locale ? locale : "";
  if (diagnostics.self_test && (wanted == "ar" || wanted == "en"))
    diagnostics.self_test_locale = wanted;
  if (const char* bench = std::getenv("ZELVORA_WINDOW_BENCH")) {
    diagnostics.bench_calls = std::clamp(std::atoi(bench), 0, 1'000'000);
  }
  return diagnostics;
}

// With the self-test or the benchmark, ZELVORA_WINDOW_PROBE names a script file of the window's
// test or benchmark that runs in every page after its own scripts (it reads back what the real
// window drew and did, or times it).
std::string probe_script(const PageDiagnostics& diagnostics) {
  const char* path = std::getenv("ZELVORA_WINDOW_PROBE");
  const bool wanted = diagnostics.self_test || std::getenv("ZELVORA_WINDOW_BENCH") != nullptr;
  if (!wanted || !path || !*path) return {};
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void add_user_script(WebKitUserContentManager* content, const std::string& text,
                     WebKitUserScriptInjectionTime when) {
  WebKitUserScript* script = webkit_user_script_new(
      text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer bridge) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<WindowBridge*>(bridge)->page_committed();
}

GObjectPtr<WebKitWebContext> web_context(const std::filesystem::path& data_dir,
                                         SchemeSource& source) {
  std::string data = (data_dir / "webview").string();
  std::string cache = (data_dir / "webview-cache").string();
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_register_uri_scheme(context.get(), kScheme, answer_scheme_request, &source,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return context;
}

}  // namespace

void prepare_window_environment() {
  // The web process paints the page into its layers with the CPU, and composites them as before.
  // Painting on the GPU keeps textures and Skia's caches per layer: on these flat forms and lists
  // the CPU paints as fast and the web process holds some 50 MB less. A variable set by whoever
  // starts the program is kept.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

Result<Unit> run_main_window(Shell& shell, const AppContext& context,
                             const std::function<Result<Unit>()>& started) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The desktop entry is named after the identifier and gives it as StartupWMClass: the window's
  // WM_CLASS (X11) and app id (Wayland) must say the same for the desktop to show its icon.
  std::string identifier(context.identity.identifier);
  g_set_prgname(identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  // GTK's start-up sets the class to the name with a capital first letter: set it afterwards.
  gdk_set_program_class(identifier.c_str());

  SchemeSource source{context.assets};
  auto web = web_context(shell.app().data_dir, source);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const PageDiagnostics diagnostics = diagnostics_requested();
  add_user_script(content.get(), shell.page_script(PageTransport::window, diagnostics),
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  if (std::string probe = probe_script(diagnostics); !probe.empty()) {
    add_user_script(content.get(), probe, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  }

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);

  // Our own references keep both alive past the window's destruction, until this function ends.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return fail("the window could not be created");
  GObjectPtr<GtkWidget> window_ref(GTK_WIDGET(g_object_ref(window)));
  std::string title(context.window.title);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), context.window.width, context.window.height);
  gtk_widget_set_name(window, std::string(context.window.label).c_str());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.get(),
                                            "user-content-manager", content.get(), "settings",
                                            settings.get(), nullptr));
  GObjectPtr<WebKitWebView> view_ref(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  Result<Unit> outcome = Unit{};
  {
    WindowBridge bridge(shell, view, content.get());
    ScriptDialogs dialogs(view, content.get(), title, context.assets,
                          shell.app().data_dir / "webview-cache" / "fonts", diagnostics.self_test);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &bridge);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    std::string address = std::string(kStartAddress) + std::string(context.window.page);
    webkit_web_view_load_uri(view, address.c_str());
    // After the load has begun: the web process starts meanwhile.
    if (auto icon = window_icon(context)) gtk_window_set_icon(GTK_WINDOW(window), icon.get());
    gtk_widget_show_all(window);
    outcome = started();
    if (outcome) gtk_main();
    g_signal_handlers_disconnect_by_data(view, &bridge);
  }
  if (!gtk_widget_in_destruction(window)) gtk_widget_destroy(window);
  return outcome;
}

}  // namespace zelvora::shell
