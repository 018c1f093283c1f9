/*
 * Runs backup commands through a command table, as JSON in and JSON out, and checks the shape of
 * the answers. The helper fills a new table for a call, finds the row by name and runs it with a
 * context made on the spot. The restore takes its path from the answer of the create, so the two
 * calls must stay in this order on one sandbox.
 */
#include "backup/backup_commands.hh"

#include <gtest/gtest.h>

#include <algorithm>

#include "backup_support.hh"
#include "terminal/terminal_state.hh"

namespace {

using namespace backup_test;

zelvora::Result<zelvora::Json> call(zelvora::AppHandle& app, const std::string& name,
                                    const zelvora::Json& args) {
  zelvora::CommandTable table;
  zelvora::backup::add_backup_commands(table);
  // An unknown name ends as a failed result that carries the name, so the end iterator is not
  // dereferenced.
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.name == name; });
  if (row == table.end()) return zelvora::fail("no row " + name);
  zelvora::terminal::TerminalState terminal;
  zelvora::CommandContext ctx{app, terminal};
  return row->run(args, ctx);
}

TEST(BackupCommands, AnswerRecordsWithTheirKeysInOrder) {
  Sandbox box;
  add_notes(open_notes(box.db()).get(), 1, "x");
  auto created = call(box.app, "create_offline_backup",
                      {{"fileName", "a"}, {"manifestJson", manifest_text()}});
  ASSERT_TRUE(created.ok()) << created.error();
  std::vector<std::string> keys;
  for (const auto& [key, value] : created->items()) keys.push_back(key);
  // The expected order is not alphabetical: a JSON type that sorts its keys would put created_at
  // first and fail here.
  EXPECT_EQ(keys, (std::vector<std::string>{"file_name", "file_path", "created_at", "size_bytes"}));

  auto restored =
      call(box.app, "restore_offline_backup", {{"backupPath", (*created)["file_path"]}});
  ASSERT_TRUE(restored.ok()) << restored.error();
  // Comparing the start of the dumped text checks key order and values at once.
  EXPECT_EQ(restored->dump().rfind(R"({"restored":true,"restored_from":)", 0), 0u)
      << restored->dump();
  EXPECT_TRUE(restored->contains("safety_backup_path"));
}

}  // namespace
