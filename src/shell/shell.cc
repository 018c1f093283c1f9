#include "shell/shell.hh"

#include <exception>
#include <utility>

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

Shell::Shell(ShellParts parts)
    : server_api_base_(std::move(parts.server_api_base)),
      terminal_state_(parts.terminal_state ? std::move(parts.terminal_state)
                                           : std::make_unique<terminal::TerminalState>()),
      handler_(std::move(parts.handler)),
      workers_(parts.worker_threads) {
  app_.data_dir = std::move(parts.data_dir);
  // The event service is one of the shell's own; it comes first so a plugin can never take its name.
  auto events = std::make_unique<EventPlugin>(
      [this](std::string_view event, const Json& payload) { app_.emit(event, payload); });
  events_ = events.get();
  plugins_.push_back(std::move(events));
  app_.emit = [this](std::string_view event, const Json& payload) { events_->emit(event, payload); };
  for (auto& plugin : parts.plugins) {
    if (plugin) plugins_.push_back(std::move(plugin));
  }
  for (const auto& factory : parts.plugin_factories) {
    if (auto plugin = factory(app_)) plugins_.push_back(std::move(plugin));
  }
}

Shell::~Shell() = default;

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

Result<Json> Shell::call_plugin(const Caller& caller, std::string_view name, const Json& args) {
  std::string_view rest = name.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return not_found(name);
  std::string_view family = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  if (!capability_allows(caller.window_label, family, command)) return not_allowed(name);
  Plugin* plugin = find_plugin(family);
  if (!plugin) return plugin_not_found(family);
  auto answer = plugin->call(command, args, caller);
  if (!answer) return not_found(name);
  return std::move(*answer);
}

Result<Json> Shell::call_application(std::string_view name, const Json& args) {
  std::optional<Result<Json>> answer;
  CommandContext ctx{app_, *terminal_state_};
  if (!handler_ || !handler_(name, args, ctx, answer) || !answer) return not_found(name);
  return std::move(*answer);
}

Plugin* Shell::find_plugin(std::string_view family) const {
  for (const auto& plugin : plugins_) {
    if (plugin->name() == family) return plugin.get();
  }
  return nullptr;
}

std::optional<PageCall> parse_page_call(std::string_view text) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("cmd") ||
      !message["cmd"].is_string()) {
    return std::nullopt;
  }
  Json args = message.contains("args") && !message["args"].is_null() ? message["args"] : Json::object();
  return PageCall{message["cmd"].get<std::string>(), std::move(args)};
}

std::string page_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Shell::page_script(PageTransport transport, PageDiagnostics diagnostics) const {
  Json boot{{"transport", transport == PageTransport::window ? "window" : "loopback"},
            {"platform", os_platform_name()},
            {"serverApiBase", server_api_base_},
            {"selfTest", diagnostics.self_test},
            {"selfTestLocale", diagnostics.self_test ? diagnostics.self_test_locale : ""},
            {"benchCalls", diagnostics.bench_calls}};
  std::string script = "(";
  script += page_interface_script();
  script += ")(" + boot.dump(-1, ' ', true) + ");\n";
  for (const auto& plugin : plugins_) {
    std::string own = plugin->init_script();
    if (own.empty()) continue;
    script += "\n;(function () {\n" + own + "\n})();\n";
  }
  return script;
}

}  // namespace zelvora::shell
