// The backup manifest as a restore reads it: the four keys that decide whether an archive may be
// restored. Any other key is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hh"

namespace zelvora::backup {

inline constexpr const char* kAppName = "ZELVORA POS";
inline constexpr const char* kEdition = "offline";
inline constexpr const char* kDatabaseFileName = "zelvora_pos_offline_v2.db";

struct BackupManifest {
  std::string app;
  std::string edition;
  std::uint32_t version = 0;
  std::string database;
};

// Reads `text` strictly: one JSON object in which `app`, `edition` and `database` are texts and
// `version` an unsigned 32-bit integer written without fraction or exponent, each exactly once.
// Fails with the reason (the JSON reader's own text for malformed JSON).
Result<BackupManifest> parse_manifest(std::string_view text);

}  // namespace zelvora::backup
