/*
 * Holds two constant lists that bound what the page may ask of the native side: the permitted
 * window, plugin and command triples, and the address patterns for the opener. Both arrays are
 * private to this source and leave it through two accessors that return read-only spans over them,
 * so a caller sees the rows in place without a copy. Nothing here matches or decides; the code
 * only supplies data. The arrays are built at compile time, so there is no set-up call and no
 * order in which the accessors must be used.
 */
#include "config/capability_table.hh"

#include <array>

namespace zelvora::config {
namespace {

// One row per allowed command, all for the window "main". sql|batch is ours: the atomic
// write of a whole document.
constexpr AllowedCommand kAllowed[] = {
    // app (8)
    {"main", "app", "bundle_type"},
    {"main", "app", "identifier"},
    {"main", "app", "name"},
    {"main", "app", "register_listener"},
    {"main", "app", "remove_listener"},
    {"main", "app", "supports_multiple_windows"},
    {"main", "app", "version"},
    {"main", "app", "shell_version"},
    // event (4)
    {"main", "event", "emit"},
    {"main", "event", "emit_to"},
    {"main", "event", "listen"},
    {"main", "event", "unlisten"},
    // image (5)
    {"main", "image", "from_bytes"},
    {"main", "image", "from_path"},
    {"main", "image", "new"},
    {"main", "image", "rgba"},
    {"main", "image", "size"},
    // menu (22)
    {"main", "menu", "append"},
    {"main", "menu", "create_default"},
    {"main", "menu", "get"},
    {"main", "menu", "insert"},
    {"main", "menu", "is_checked"},
    {"main", "menu", "is_enabled"},
    {"main", "menu", "items"},
    {"main", "menu", "new"},
    {"main", "menu", "popup"},
    {"main", "menu", "prepend"},
    {"main", "menu", "remove"},
    {"main", "menu", "remove_at"},
    {"main", "menu", "set_accelerator"},
    {"main", "menu", "set_as_app_menu"},
    {"main", "menu", "set_as_help_menu_for_nsapp"},
    {"main", "menu", "set_as_window_menu"},
    {"main", "menu", "set_as_windows_menu_for_nsapp"},
    {"main", "menu", "set_checked"},
    {"main", "menu", "set_enabled"},
    {"main", "menu", "set_icon"},
    {"main", "menu", "set_text"},
    {"main", "menu", "text"},
    // path (8)
    {"main", "path", "basename"},
    {"main", "path", "dirname"},
    {"main", "path", "extname"},
    {"main", "path", "is_absolute"},
    {"main", "path", "join"},
    {"main", "path", "normalize"},
    {"main", "path", "resolve"},
    {"main", "path", "resolve_directory"},
    // resources (1)
    {"main", "resources", "close"},
    // tray (12)
    {"main", "tray", "get_by_id"},
    {"main", "tray", "new"},
    {"main", "tray", "remove_by_id"},
    {"main", "tray", "set_icon"},
    {"main", "tray", "set_icon_as_template"},
    {"main", "tray", "set_icon_with_as_template"},
    {"main", "tray", "set_menu"},
    {"main", "tray", "set_show_menu_on_left_click"},
    {"main", "tray", "set_temp_dir_path"},
    {"main", "tray", "set_title"},
    {"main", "tray", "set_tooltip"},
    {"main", "tray", "set_visible"},
    // webview (4)
    {"main", "webview", "get_all_webviews"},
    {"main", "webview", "internal_toggle_devtools"},
    {"main", "webview", "webview_position"},
    {"main", "webview", "webview_size"},
    // window (28)
    {"main", "window", "activity_name"},
    {"main", "window", "available_monitors"},
    {"main", "window", "current_monitor"},
    {"main", "window", "cursor_position"},
    {"main", "window", "get_all_windows"},
    {"main", "window", "inner_position"},
    {"main", "window", "inner_size"},
    {"main", "window", "internal_toggle_maximize"},
    {"main", "window", "is_always_on_top"},
    {"main", "window", "is_closable"},
    {"main", "window", "is_decorated"},
    {"main", "window", "is_enabled"},
    {"main", "window", "is_focused"},
    {"main", "window", "is_fullscreen"},
    {"main", "window", "is_maximizable"},
    {"main", "window", "is_maximized"},
    {"main", "window", "is_minimizable"},
    {"main", "window", "is_minimized"},
    {"main", "window", "is_resizable"},
    {"main", "window", "is_visible"},
    {"main", "window", "monitor_from_point"},
    {"main", "window", "outer_position"},
    {"main", "window", "outer_size"},
    {"main", "window", "primary_monitor"},
    {"main", "window", "scale_factor"},
    {"main", "window", "scene_identifier"},
    {"main", "window", "theme"},
    {"main", "window", "title"},
    // http (5)
    {"main", "http", "fetch"},
    {"main", "http", "fetch_cancel"},
    {"main", "http", "fetch_cancel_body"},
    {"main", "http", "fetch_read_body"},
    {"main", "http", "fetch_send"},
    // sql (5)
    {"main", "sql", "batch"},
    {"main", "sql", "close"},
    {"main", "sql", "execute"},
    {"main", "sql", "load"},
    {"main", "sql", "select"},
    // opener (2)
    {"main", "opener", "open_url"},
    {"main", "opener", "reveal_item_in_dir"},
    // nearpay (9)
    {"main", "nearpay", "authStatus"},
    {"main", "nearpay", "cancel"},
    {"main", "nearpay", "getTerminals"},
    {"main", "nearpay", "purchase"},
    {"main", "nearpay", "refund"},
    {"main", "nearpay", "selectTerminal"},
    {"main", "nearpay", "sendOtp"},
    {"main", "nearpay", "status"},
    {"main", "nearpay", "verifyOtp"},
};

// The array takes its length from its rows, so this line ties it to a written total:
// 8+4+5+22+8+1+12+4+28+5+5+2+9 = 113. Adding or dropping a row stops the build until the number is
// changed too, which makes a change of permissions deliberate. The counts in the group comments
// and in the header are plain text and have to be updated by hand. The check covers the number of
// rows, not their spelling.
static_assert(std::size(kAllowed) == 113);

// Each entry is a scheme prefix followed by a star, so "tel:123" falls under the second pattern
// while a "file:" address falls under none. Plain and encrypted web addresses need separate
// entries because the prefixes differ before the star.
constexpr std::string_view kOpenerScope[] = {"mailto:*", "tel:*", "http://*", "https://*"};

}  // namespace

// The span points at static storage and stays valid for the whole run, so callers may keep it.
// Rows are grouped by plugin and not sorted overall ("version" precedes "shell_version", "window"
// precedes "http"), so a search must not assume sorted order.
std::span<const AllowedCommand> capability_table() { return kAllowed; }

// As with the command table, the span and the text it views live as long as the program.
std::span<const std::string_view> opener_scope() { return kOpenerScope; }

}  // namespace zelvora::config
