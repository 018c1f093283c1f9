/*
 * Answers the page's alert and confirm with a modal GTK message dialog. WebKit's script-dialog
 * signal reaches on_dialog, which hands the request to show(); that loads the font on first use,
 * builds the dialog in the language last reported through the zelvora_lang message handler, blocks
 * in gtk_dialog_run and writes a confirm's answer back into the request. A language report only
 * sets a flag, so it affects dialogs built after it. The signal handlers carry a raw pointer to
 * the object, so it must be destroyed while the view and the content manager still exist.
 */
#include "shell/window/script_dialogs.hh"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "lib/json.hh"
#include "shell/window/gobject_ptr.hh"

namespace zelvora::shell {

namespace {

struct ButtonTexts {
  const char* ok;
  const char* cancel;
};

constexpr const char* kFontAsset = "/fonts/Tajawal-Regular.ttf";
// Ties the CSS rule in load_page_font to the dialogs built by show(); other widgets do not carry
// the class and keep their font.
constexpr const char* kDialogClass = "zelvora-dialog";

constexpr ButtonTexts kArabic{"موافق", "إلغاء"};
constexpr ButtonTexts kEnglish{"OK", "Cancel"};

// GTK keeps a direction per widget and children do not inherit it, hence the walk.
// gtk_container_forall also visits a container's internal children, which gtk_container_foreach
// would pass over.
void set_direction_deep(GtkWidget* widget, GtkTextDirection direction) {
  gtk_widget_set_direction(widget, direction);
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          set_direction_deep(child, static_cast<GtkTextDirection>(GPOINTER_TO_INT(data)));
        },
        GINT_TO_POINTER(direction));
  }
}

// Places are screen coordinates: the button's offset in its toplevel plus the origin of the
// toplevel's GDK window. A button at (40, 90) in a window at (300, 200) is listed at (340, 290).
// The toplevel must already have its GDK window, which holds while it is being drawn.
void collect_buttons(GtkWidget* widget, Json& buttons) {
  if (GTK_IS_BUTTON(widget)) {
    int x = 0, y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &origin_x, &origin_y);
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    const char* label = gtk_button_get_label(GTK_BUTTON(widget));
    buttons.push_back({{"label", label ? label : ""},
                       {"x", origin_x + x},
                       {"y", origin_y + y},
                       {"width", box.width},
                       {"height", box.height}});
    // A button's own children are not searched.
    return;
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) { collect_buttons(child, *static_cast<Json*>(data)); },
        &buttons);
  }
}

// The self-test's view of a shown dialog, from its widgets.
gboolean describe_when_drawn(GtkWidget* dialog, cairo_t*, gpointer) {
  // Disconnects first, so later redraws of the same dialog do not print it again.
  g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(describe_when_drawn),
                                       nullptr);
  Json buttons = Json::array();
  collect_buttons(dialog, buttons);
  const char* message =
      static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), "zelvora-message"));
  Json seen{{"title", gtk_window_get_title(GTK_WINDOW(dialog))},
            {"message", message ? message : ""},
            {"direction", gtk_widget_get_direction(dialog) == GTK_TEXT_DIR_RTL ? "rtl" : "ltr"},
            {"buttons", buttons}};
  std::printf("ZELVORA self-test dialog %s\n", seen.dump().c_str());
  // Standard output is block-buffered when piped; without the flush a reader would wait while the
  // dialog sits open.
  std::fflush(stdout);
  // FALSE lets GTK go on and draw the dialog.
  return FALSE;
}

}  // namespace

ScriptDialogs::ScriptDialogs(WebKitWebView* view, WebKitUserContentManager* content,
                             std::string title, std::span<const EmbeddedAsset> assets,
                             std::filesystem::path font_folder, bool describe)
    : view_(view),
      content_(content),
      title_(std::move(title)),
      assets_(assets),
      font_folder_(std::move(font_folder)),
      describe_(describe) {
  webkit_user_content_manager_register_script_message_handler(content_, "zelvora_lang");
  // The signal detail after "::" limits this handler to messages posted under that name.
  g_signal_connect(content_, "script-message-received::zelvora_lang", G_CALLBACK(on_language),
                   this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_dialog), this);
}

// Both signals were connected with this object as their data, so they are cut here before it goes.
ScriptDialogs::~ScriptDialogs() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  webkit_user_content_manager_unregister_script_message_handler(content_, "zelvora_lang");
}

void ScriptDialogs::on_language(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                gpointer self) {
  GCharPtr lang(jsc_value_to_string(webkit_javascript_result_get_js_value(message)));
  // Matches by prefix and case: "en" and "en-US" give English, while "ar" and an empty string give
  // Arabic.
  static_cast<ScriptDialogs*>(self)->english_ =
      lang && std::string_view(lang.get()).starts_with("en");
}

gboolean ScriptDialogs::on_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  // TRUE tells WebKit the dialog was dealt with; FALSE brings up its own.
  return static_cast<ScriptDialogs*>(self)->show(dialog) ? TRUE : FALSE;
}

// Once, at the first dialog: Tajawal from the page's files becomes a font GTK knows (fontconfig
// reads fonts from files only, so it is kept under the data folder) and the dialogs use it. On
// any failure they keep the system font.
void ScriptDialogs::load_page_font() {
  if (font_tried_) return;
  // Set before the attempt, so a failure is not retried at each dialog.
  font_tried_ = true;
  auto font = serve_asset(assets_, kFontAsset);
  // An asset that comes back under another path is not the font and must not be written out as
  // one.
  if (!font || font->path != kFontAsset) return;
  const std::filesystem::path file = font_folder_ / "Tajawal-Regular.ttf";
  std::error_code error;
  // file_size returns the largest uintmax_t on error, so a missing file also differs and gets
  // written. A file of equal size is reused without comparing its contents; the same test after
  // writing catches a short write.
  if (std::filesystem::file_size(file, error) != font->bytes.size()) {
    std::filesystem::create_directories(font_folder_, error);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << font->bytes;
    if (std::filesystem::file_size(file, error) != font->bytes.size()) return;
  }
  const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
  if (!FcConfigAppFontAddFile(nullptr, name)) return;
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  // Pango caches what fontconfig told it; this makes it look again and find the font just added.
  if (PANGO_IS_FC_FONT_MAP(fonts)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fonts));
  GObjectPtr<GtkCssProvider> style(gtk_css_provider_new());
  const std::string css =
      std::string(".") + kDialogClass + " { font-family: Tajawal, sans-serif; font-size: 12pt; }";
  if (!gtk_css_provider_load_from_data(style.get(), css.c_str(), -1, nullptr)) return;
  // The screen takes its own reference to the provider, so the rule outlives the local pointer.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                            GTK_STYLE_PROVIDER(style.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

bool ScriptDialogs::show(WebKitScriptDialog* request) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return false;
  // Comes before the dialog is built, so that the first one already has the font.
  load_page_font();
  const ButtonTexts& texts = english_ ? kEnglish : kArabic;
  const char* message = webkit_script_dialog_get_message(request);

  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // The page's text goes in as an argument to "%s", so a percent sign in it is shown and not read
  // as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", message ? message : "");
  gtk_window_set_title(GTK_WINDOW(dialog), title_.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(dialog), kDialogClass);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    gtk_dialog_add_button(GTK_DIALOG(dialog), texts.cancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.ok, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // Must follow the adding of the buttons, or they would keep the default direction.
  set_direction_deep(dialog, english_ ? GTK_TEXT_DIR_LTR : GTK_TEXT_DIR_RTL);
  if (describe_) {
    g_object_set_data_full(G_OBJECT(dialog), "zelvora-message", g_strdup(message ? message : ""),
                           g_free);
    g_signal_connect(dialog, "draw", G_CALLBACK(describe_when_drawn), nullptr);
  }

  // Escape and the close button answer like Cancel.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // Only OK confirms. Closing the dialog gives another response code and so reports false; an
    // alert has no answer to set.
    webkit_script_dialog_confirm_set_confirmed(request, response == GTK_RESPONSE_OK);
  }
  return true;
}

}  // namespace zelvora::shell
