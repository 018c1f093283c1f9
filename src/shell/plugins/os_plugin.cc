/*
 * Answers the command "platform" with the fixed text of os_platform_name; for any other command
 * call returns nullopt instead of a failure, leaving the caller to decide.
 */
#include "shell/plugins/os_plugin.hh"

namespace zelvora::shell {

namespace {

class OsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "os"; }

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
