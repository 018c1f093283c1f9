// The page's alert() and confirm() as the shell's own dialog: titled like the window, in the
// page's font, its buttons in the page's language (the <html lang> the page script reports:
// English for "en", Arabic otherwise, laid out right to left), instead of WebKit's stock dialog.
// prompt() and the leave-page question keep WebKit's own.
//
// Threads: GTK main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <span>
#include <string>

#include "shell/assets.hh"

namespace zelvora::shell {

class ScriptDialogs {
 public:
  // The page's font comes from `assets` and is written once into `font_folder` for GTK to load.
  // `describe` (the window's self-test) writes each dialog's title, message, direction and
  // buttons with their places on the screen to standard output once it is shown.
  ScriptDialogs(WebKitWebView* view, WebKitUserContentManager* content, std::string title,
                std::span<const EmbeddedAsset> assets, std::filesystem::path font_folder,
                bool describe);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

 private:
  static void on_language(WebKitUserContentManager*, WebKitJavascriptResult* message,
                          gpointer self);
  static gboolean on_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  bool show(WebKitScriptDialog* dialog);
  void load_page_font();

  WebKitWebView* view_;
  WebKitUserContentManager* content_;
  std::string title_;
  std::span<const EmbeddedAsset> assets_;
  std::filesystem::path font_folder_;
  bool font_tried_ = false;
  bool describe_;
  bool english_ = false;
};

}  // namespace zelvora::shell
