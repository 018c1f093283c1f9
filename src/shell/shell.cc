/*
 * Takes a page message from JSON text to an answer and back to text. parse_page_call yields a name
 * and arguments; submit queues them on the lane that lane_of picks, and a worker passes them
 * through call_unless_gone to call, which ends in call_plugin or call_application. answer_at_once
 * is a shortcut on the calling thread that repeats the same checks. The plugin list is filled in
 * the constructor and only read afterwards, so lookups take no lock. page_json_text turns a value
 * into text in one growing string, sized beforehand by an estimate.
 */
#include "shell/shell.hh"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include "lib/plain_json.hh"
#include "shell/capability.hh"
#include "shell/plugins/os_plugin.hh"

namespace zelvora::shell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

Failure not_found(std::string_view name) {
  return fail("Command " + std::string(name) + " not found");
}

Failure not_allowed(std::string_view name) {
  return fail("Command " + std::string(name) + " not allowed by ACL");
}

Failure plugin_not_found(std::string_view family) {
  return fail("plugin " + std::string(family) + " not found");
}

}  // namespace

// Takes ownership of everything in `parts`. The data directory and `emit` are set on app_ before
// the factories run, since a factory may use either as soon as it gets app_.
Shell::Shell(ShellParts parts)
    : server_api_base_(std::move(parts.server_api_base)),
      terminal_state_(parts.terminal_state ? std::move(parts.terminal_state)
                                           : std::make_unique<terminal::TerminalState>()),
      handler_(std::move(parts.handler)),
      control_(parts.lanes.control),
      sql_(parts.lanes.sql),
      http_(parts.lanes.http),
      commands_(parts.lanes.commands) {
  app_.data_dir = std::move(parts.data_dir);
  // The event service is one of the shell's own; it comes first so a plugin can never take its name.
  auto events = std::make_unique<EventPlugin>(
      [this](std::string_view event, const Json& payload) { app_.emit(event, payload); });
  events_ = events.get();
  plugins_.push_back(std::move(events));
  app_.emit = [this](std::string_view event, const Json& payload) { events_->emit(event, payload); };
  for (auto& plugin : parts.plugins) {
    // Null plugins are dropped here and below, which lets find_plugin, start_early and page_script
    // dereference every entry unchecked.
    if (plugin) plugins_.push_back(std::move(plugin));
  }
  for (const auto& factory : parts.plugin_factories) {
    if (auto plugin = factory(app_)) plugins_.push_back(std::move(plugin));
  }
}

Shell::~Shell() = default;

// The own-page test comes before any routing, so a foreign page gets the same refusal for existing
// and unknown names. Exceptions from plugins and the handler end here as failures and do not reach
// the worker that runs the call.
Result<Json> Shell::call(const Caller& caller, std::string_view name, const Json& args) {
  if (!caller.own_page) return not_allowed(name);
  try {
    if (name.starts_with(kPluginPrefix)) return call_plugin(caller, name, args);
    return call_application(name, args);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("Command " + std::string(name) + " failed");
  }
}

// Looks at the name only and does not check that the command exists. "plugin:sql|close" goes to
// control, "plugin:sql|" with any other command to sql, and a name without the prefix to commands.
Lane lane_of(std::string_view name) {
  if (!name.starts_with(kPluginPrefix)) return Lane::commands;
  std::string_view rest = name.substr(kPluginPrefix.size());
  // These exact names must be tested before the general "sql|" and "http|" prefixes below, which
  // would otherwise claim them and let a close or a cancel queue behind the work it should end.
  if (rest.starts_with("event|") || rest == "sql|close" || rest == "http|fetch" ||
      rest == "http|fetch_cancel" || rest == "http|fetch_cancel_body") {
    return Lane::control;
  }
  if (rest.starts_with("sql|")) return Lane::sql;
  if (rest.starts_with("http|")) return Lane::http;
  return Lane::commands;
}

void Shell::submit(Caller caller, std::string name, Json args,
                   std::function<void(Result<Json>)> done) {
  WorkerPool* lane = &commands_;
  switch (lane_of(name)) {
    case Lane::control: lane = &control_; break;
    case Lane::sql: lane = &sql_; break;
    case Lane::http: lane = &http_; break;
    case Lane::commands: break;
  }
  // The job owns the caller, name and arguments because it runs after submit has returned; the
  // string_view made from `name` points into the job's own copy.
  lane->submit([this, caller = std::move(caller), name = std::move(name), args = std::move(args),
                done = std::move(done)]() mutable { done(call_unless_gone(caller, name, args)); });
}

// The stop request is read once, just before the call starts. A caller that leaves later does not
// stop the call from here; the plugin gets `caller` and can look for itself.
Result<Json> Shell::call_unless_gone(const Caller& caller, std::string_view name, const Json& args) {
  if (caller.gone.stop_requested()) return fail("the caller is gone");
  return call(caller, name, args);
}

Result<Json> Shell::call_plugin(const Caller& caller, std::string_view name, const Json& args) {
  std::string_view rest = name.substr(kPluginPrefix.size());
  // The first bar splits the name, so "plugin:a|b|c" is family "a" with command "b|c". Without a
  // bar there is no family to check, and the name is simply not found.
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return not_found(name);
  std::string_view family = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  // Permission is checked before the lookup, so a refused caller cannot tell whether the plugin is
  // registered.
  if (!capability_allows(caller.window_label, family, command)) return not_allowed(name);
  Plugin* plugin = find_plugin(family);
  if (!plugin) return plugin_not_found(family);
  auto answer = plugin->call(command, args, caller);
  // An empty answer means the plugin does not know the command; a command that ran and failed
  // comes back as an answer holding its error.
  if (!answer) return not_found(name);
  return std::move(*answer);
}

// Must keep the same checks as call and call_plugin: a test added there but not here would let
// this path answer what they refuse. Application commands never qualify, as only names with the
// plugin prefix pass.
std::optional<Json> Shell::answer_at_once(const Caller& caller, std::string_view name,
                                          const Json& args) {
  if (!caller.own_page || caller.gone.stop_requested() || !name.starts_with(kPluginPrefix)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  std::string_view family = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  if (!capability_allows(caller.window_label, family, command)) return std::nullopt;
  Plugin* plugin = find_plugin(family);
  if (!plugin) return std::nullopt;
  // An exception also counts as no answer, so the caller submits the call and any error text comes
  // from there.
  try {
    return plugin->answer_at_once(command, args, caller);
  } catch (...) {
    return std::nullopt;
  }
}

Result<Json> Shell::call_application(std::string_view name, const Json& args) {
  std::optional<Result<Json>> answer;
  CommandContext ctx{app_, *terminal_state_};
  // An empty handler, a false return and a true return without an answer all end as "not found",
  // so the dereference below has a value.
  if (!handler_ || !handler_(name, args, ctx, answer) || !answer) return not_found(name);
  return std::move(*answer);
}

// Compares names in registration order and returns the first match, so of two plugins with one
// name the later is never reached. The pointer stays owned by plugins_.
Plugin* Shell::find_plugin(std::string_view family) const {
  for (const auto& plugin : plugins_) {
    if (plugin->name() == family) return plugin.get();
  }
  return nullptr;
}

namespace {

// The deepest nesting of arrays and objects in `text`, read as JSON text (strings skipped), or
// more than `limit` as soon as that is passed.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so the quote in \" does not end the string. Brackets inside
      // strings are not counted: [{"a":"]"}] has depth 2.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops at the first level past the limit, so a hostile run of brackets is not read to its
      // end.
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

using Serializer = nlohmann::detail::serializer<Json>;

// The text of a byte as a JSON number, and its length.
std::size_t byte_text_size(std::uint8_t byte) { return byte < 10 ? 1 : byte < 100 ? 2 : 3; }

// Two brackets, a comma between neighbours and the digits: bytes 7, 42 and 255 give 2 + 2 + 6 =
// 10, the length of [7,42,255].
std::size_t bytes_text_size(const Json::binary_t& bytes) {
  std::size_t size = 2 + (bytes.empty() ? 0 : bytes.size() - 1);
  for (std::uint8_t byte : bytes) size += byte_text_size(byte);
  return size;
}

// About the length of the text of `value`: exact for byte arrays, the bare length for texts, a
// little for the rest. Reserved once, so a large answer is not copied on every doubling of its
// text (nor a text of many values reallocated for each).
std::size_t text_size_estimate(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      std::size_t size = 2;
      for (auto it = value.begin(); it != value.end(); ++it) {
        // The 4 covers the key's two quotes, the colon and a comma. {"a":"hi"} is estimated at 2 +
        // 1 + 4 + 4 = 11 for 10 characters.
        size += it.key().size() + 4 + text_size_estimate(it.value());
      }
      return size;
    }
    case Json::value_t::array: {
      std::size_t size = 2;
      for (const Json& item : value) size += 1 + text_size_estimate(item);
      return size;
    }
    case Json::value_t::binary: return bytes_text_size(value.get_binary());
    // Escapes are not counted, so a text full of them can outgrow the estimate; the string then
    // just reallocates.
    case Json::value_t::string: return value.get_ref<const std::string&>().size() + 2;
    default: return 24;
  }
}

void write_bytes(const Json::binary_t& bytes, std::string& out) {
  out += '[';
  bool first = true;
  for (std::uint8_t byte : bytes) {
    if (!first) out += ',';
    first = false;
    char digits[3];
    std::size_t n = 0;
    if (byte >= 100) digits[n++] = static_cast<char>('0' + byte / 100);
    // The tens digit is written from 10 up even when it is zero, so 205 keeps its middle 0.
    if (byte >= 10) digits[n++] = static_cast<char>('0' + byte / 10 % 10);
    digits[n++] = static_cast<char>('0' + byte % 10);
    out.append(digits, n);
  }
  out += ']';
}

// Writes values as Json::dump does (no indent, invalid UTF-8 replaced), binary values as byte
// arrays. Texts that need no escape and whole numbers are written here; the rest goes to
// nlohmann's serializer, made only when one comes.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void write(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        out_ += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
          if (!first) out_ += ',';
          first = false;
          if (plain_text(it.key())) {
            append_quoted(it.key());
          } else {
            // The key is wrapped in a Json string so that the serializer quotes and escapes it
            // like any other text.
            scalars().dump(Json(it.key()), false, false, 0);
          }
          out_ += ':';
          write(it.value());
        }
        out_ += '}';
        return;
      }
      case Json::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const Json& item : value) {
          if (!first) out_ += ',';
          first = false;
          write(item);
        }
        out_ += ']';
        return;
      }
      case Json::value_t::binary:
        return write_bytes(value.get_binary(), out_);
      case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        if (plain_text(text)) return append_quoted(text);
        break;
      }
      case Json::value_t::number_integer: return append_number(value.get<std::int64_t>());
      case Json::value_t::number_unsigned: return append_number(value.get<std::uint64_t>());
      case Json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case Json::value_t::null:
        out_ += "null";
        return;
      default:
        break;
    }
    // Reached by floating-point numbers and by strings that need escaping or UTF-8 checking. The
    // serializer appends to the same out_, so its text lands in the right place.
    scalars().dump(value, false, false, 0);
  }

 private:
  // Printable ASCII but the quote and the backslash: what the serializer writes unchanged.
  static bool plain_text(const std::string& text) {
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
  }

  void append_quoted(const std::string& text) {
    out_ += '"';
    out_ += text;
    out_ += '"';
  }

  template <class Number>
  void append_number(Number n) {
    // A 64-bit number needs at most 20 characters, sign included, so to_chars cannot run out of
    // room and `ec` is not tested.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out_.append(digits, end);
  }

  Serializer& scalars() {
    if (!scalars_) {
      scalars_.emplace(nlohmann::detail::output_adapter<char, std::string>(out_), ' ',
                       Json::error_handler_t::replace);
    }
    return *scalars_;
  }

  std::string& out_;
  std::optional<Serializer> scalars_;
};

}  // namespace

// The quick reader must refuse whatever is nested too deep for a page message.
static_assert(kPlainJsonMaxDepth <= static_cast<int>(kMaxPageJsonDepth));

Result<Json> parse_page_json(std::string_view text) {
  // Most messages are plain enough for the quick reader (which reads nothing nested deeper than
  // the limit); the rest are read in full, once their nesting is known to be within it.
  if (std::optional<Json> plain = read_plain_json(text)) return std::move(*plain);
  // Exactly 64 levels pass; at 65 the scan stops and the message is refused before the full parser
  // builds anything.
  if (nesting_depth(text, kMaxPageJsonDepth) > kMaxPageJsonDepth) {
    return fail("the message is nested deeper than " + std::to_string(kMaxPageJsonDepth) +
                " levels");
  }
  // With exceptions turned off, bad text gives a discarded value instead of a throw.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("the message is not JSON");
  return value;
}

Result<PageCall> parse_page_call(std::string_view text) {
  Result<Json> message = parse_page_json(text);
  if (!message) return fail(message.error());
  // For anything but an object, end() stands in for "no cmd", so one test below covers both cases.
  auto cmd = message->is_object() ? message->find("cmd") : message->end();
  if (cmd == message->end() || !cmd->is_string()) {
    return fail("expected {\"cmd\": NAME, \"args\": {...}}");
  }
  PageCall call{std::move(cmd->get_ref<std::string&>()), Json::object()};
  // Any value but null is passed on as it is, even one that is not an object, so commands must
  // check the shape themselves. Moving the name out of "cmd" above leaves this lookup intact.
  if (auto args = message->find("args"); args != message->end() && !args->is_null()) {
    call.args = std::move(*args);
  }
  return call;
}

std::string page_json_text(const Json& value, std::string_view before, std::string_view after) {
  std::string out;
  // The extra 64 absorbs small underestimates, such as a few escapes.
  out.reserve(before.size() + text_size_estimate(value) + after.size() + 64);
  out += before;
  JsonWriter(out).write(value);
  out += after;
  return out;
}

void Shell::start_early() {
  for (const auto& plugin : plugins_) plugin->start_early();
}

// The interface text must be a function expression: it is wrapped in parentheses and called with
// the boot object.
std::string Shell::page_script(PageTransport transport, PageDiagnostics diagnostics) const {
  Json boot{{"transport", transport == PageTransport::window ? "window" : "loopback"},
            {"platform", os_platform_name()},
            {"serverApiBase", server_api_base_},
            {"selfTest", diagnostics.self_test},
            {"selfTestLocale", diagnostics.self_test ? diagnostics.self_test_locale : ""},
            {"benchCalls", diagnostics.bench_calls}};
  std::string script = "(";
  script += page_interface_script();
  // The `true` escapes everything outside ASCII, so the boot values stay plain ASCII inside the
  // script.
  script += ")(" + boot.dump(-1, ' ', true) + ");\n";
  for (const auto& plugin : plugins_) {
    std::string own = plugin->init_script();
    if (own.empty()) continue;
    // Each plugin script gets its own function scope, so their local names cannot clash. The
    // newline before the closing brace keeps a final line comment from swallowing it.
    script += "\n;(function () {\n" + own + "\n})();\n";
  }
  return script;
}

}  // namespace zelvora::shell
