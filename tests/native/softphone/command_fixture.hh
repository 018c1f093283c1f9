// The softphone commands as the page reaches them: the application's table, a shell handle whose
// emits are recorded, and loopback SIP with test audio.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app/invoke_handler.hh"
#include "sipp_peer.hh"
#include "terminal/terminal_state.hh"

namespace zelvora::testing {

struct Emitted {
  std::string event;
  Json payload;
};

struct EmitLog {
  std::mutex m;
  std::vector<Emitted> all;
  std::vector<Emitted> named(const std::string& event) {
    std::lock_guard lock(m);
    std::vector<Emitted> out;
    for (const Emitted& e : all)
      if (e.event == event) out.push_back(e);
    return out;
  }
  void clear() {
    std::lock_guard lock(m);
    all.clear();
  }
};

inline EmitLog& emitted() {
  static EmitLog log;
  return log;
}

// One handle for the whole run: the module keeps the first one it is given.
inline AppHandle& recording_app() {
  static AppHandle app{"/nonexistent", [](std::string_view event, const Json& payload) {
                         std::lock_guard lock(emitted().m);
                         emitted().all.push_back({std::string(event), payload});
                       }};
  return app;
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELVORA_SIP_BIND", ("127.0.0.1:" + std::to_string(sip_port)).c_str(), 1);
    setenv("ZELVORA_AUDIO", "test", 1);
    emitted().clear();
  }
  void TearDown() override { call("softphone_stop"); }

  // The command's record, or "!" + its error text.
  Json call(std::string_view name, const Json& args = Json::object()) {
    std::optional<Result<Json>> answer;
    if (!invoke_handler(name, args, ctx, answer) || !answer) return "unhandled";
    return answer->ok() ? answer->value() : Json("!" + answer->error());
  }

  int sip_port = free_udp_port();
  terminal::TerminalState terminal_state;
  CommandContext ctx{recording_app(), terminal_state};
};

}  // namespace zelvora::testing
