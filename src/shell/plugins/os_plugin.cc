#include "shell/plugins/os_plugin.hh"

#include <string>

namespace zelvora::shell {

namespace {

class OsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "os"; }

  // Read-only and non-enumerable, like the shell's own interface.
  std::string init_script() const override {
    const Json info{{"platform", os_platform_name()}};
    return "Object.defineProperty(window, '__ZELVORA_OS__', { value: Object.freeze(" + info.dump() +
           "), enumerable: false, configurable: true });";
  }

  std::optional<Result<Json>> call(std::string_view command, const Json&, const Caller&) override {
    if (command == "platform") return Result<Json>(Json(os_platform_name()));
    return std::nullopt;
  }
};

}  // namespace

std::string_view os_platform_name() {
  return "linux";
}

std::unique_ptr<Plugin> make_os_plugin() {
  return std::make_unique<OsPlugin>();
}

}  // namespace zelvora::shell
