// The application's identity and its one window, fixed at build time.
#pragma once

#include <string_view>

namespace zelvora::config {

struct Identity {
  std::string_view product_name = "ZELVORA POS";
  std::string_view version = "0.1.0";
  std::string_view identifier = "sa.zelvora.pos";
  std::string_view package_name = "zelvora-pos";
  std::string_view authors = "ZELVORA";
  std::string_view description = "ZELVORA POS";
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = "ZELVORA POS";
  int width = 800;  // logical pixels
  int height = 600;
  std::string_view page = "index.html";
};

inline constexpr Identity kIdentity{};
inline constexpr WindowConfig kMainWindow{};
inline constexpr int kWindowIconSize = 32;  // square, RGBA
// The database the page opens at every start (DATABASE_URL of ui/src/data/database.ts); the
// window opens it ahead of the page.
inline constexpr std::string_view kPageDatabase = "sqlite:zelvora_pos_offline_v2.db";

}  // namespace zelvora::config
