// AppHandle: what the shell hands to commands that ask for "the application handle":
// the per-user data folder and a way to emit events to the page.
//
// Threads: emit() may be called from any thread (the SIP thread emits directly); the shell
// posts the delivery to the page's loop.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "lib/json.hh"

namespace zelvora {

struct AppHandle {
  std::filesystem::path data_dir;
  std::function<void(std::string_view event, const Json& payload)> emit;
};

}  // namespace zelvora
