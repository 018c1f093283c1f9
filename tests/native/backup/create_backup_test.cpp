/*
 * Makes backups in a sandbox and checks the result from outside: the returned record, the
 * archive's bytes and the files left in the folder. Databases taken from an archive are written to
 * a separate copy and opened there, which shows they work without the live files. The other tests
 * cover naming, the order of the checks, the choice of folder and a link already at the target.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup.hh"
#include "backup_support.hh"

namespace {

using namespace backup_test;
using zelvora::backup::create_offline_backup;

// The one answer expected for each refused name, whatever is wrong with it.
const std::string kBadName = "اسم ملف النسخة الاحتياطية غير صحيح";

// A missing folder counts as empty, so a test for "nothing written" holds whether or not the
// folder was made. Directory order is unspecified, so compare longer lists without regard to
// order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder))
    out.push_back(entry.path().filename().string());
  return out;
}

TEST(CreateBackup, WritesDatabaseThenManifestAsDeflateEntries) {
  Sandbox box;
  // The temporary connection closes at the end of this statement, so the backup starts with no
  // other connection open.
  add_notes(open_notes(box.db()).get(), 5, "sold");
  const std::string manifest = manifest_text();

  auto info = create_offline_backup(box.app, "daily", manifest);
  ASSERT_TRUE(info.ok()) << info.error();

  const fs::path expected = box.downloads / "ZELVORA POS Backups" / "daily.zip";
  EXPECT_EQ(info->file_name, "daily.zip");
  EXPECT_EQ(info->file_path, expected.string());
  EXPECT_EQ(info->size_bytes, fs::file_size(expected));
  // UTC is written as +00:00, not Z, and a fraction may be absent or have 3, 6 or 9 digits.
  EXPECT_THAT(info->created_at,
              testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                    "([.]([0-9]{3}|[0-9]{6}|[0-9]{9}))?[+]00:00"));

  const auto entries = list_zip(expected);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "database.db");
  EXPECT_EQ(entries[1].name, "manifest.json");
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.method, 8) << entry.name;
    EXPECT_EQ(entry.unix_mode & 0777, 0644u) << entry.name;
    EXPECT_FALSE(entry.zip64) << entry.name;
  }
  EXPECT_EQ(text_of(entries[1].content), manifest);
  const fs::path copy = box.root / "copy.db";
  write_file(copy, entries[0].content);
  EXPECT_EQ(integrity(copy), "ok");
  EXPECT_EQ(count_notes(copy), 5);
  // The archive must be alone in its folder, so a partial file left beside it fails the test.
  EXPECT_THAT(names_in(expected.parent_path()), testing::ElementsAre("daily.zip"));
}

TEST(CreateBackup, IncludesCommittedRowsThatAreStillInTheLog) {
  Sandbox box;
  const Db page = open_notes(box.db());
  // Automatic checkpoints are off and `page` stays open, so the 40 rows remain in the -wal file. A
  // plain copy of the main file would miss them.
  sqlite3_wal_autocheckpoint(page.get(), 0);
  add_notes(page.get(), 40, "kept only in the log");

  auto info = create_offline_backup(box.app, "live", manifest_text());
  ASSERT_TRUE(info.ok()) << info.error();

  const auto entries = list_zip(info->file_path);
  const fs::path copy = box.root / "copy.db";
  write_file(copy, entries.at(0).content);
  // A standalone rollback-journal file: readable without any log beside it.
  EXPECT_EQ(entries[0].content.at(18), 1);
  EXPECT_EQ(count_notes(copy), 40);
}

// U+00A0 and U+3000 are trimmed like ordinary spaces. The ending is matched without regard to
// case, so "Daily.ZIP" stays as it is, while "x.zip.bak" does not end in .zip and gets the suffix.
TEST(CreateBackup, NamesAreTrimmedAndGetZipOnce) {
  const std::vector<std::pair<std::string, std::string>> cases = {{" daily ", "daily.zip"},
                                                                  {"Daily.ZIP", "Daily.ZIP"},
                                                                  {"\u00a0نسخة\u3000", "نسخة.zip"},
                                                                  {"x.zip.bak", "x.zip.bak.zip"}};
  for (const auto& [given, written] : cases) {
    Sandbox box;
    // The returned connection is dropped at once; the call serves to create the database.
    open_notes(box.db());
    auto info = create_offline_backup(box.app, given, "{}");
    ASSERT_TRUE(info.ok()) << given << ": " << info.error();
    EXPECT_EQ(info->file_name, written);
    EXPECT_TRUE(fs::is_regular_file(box.downloads / "ZELVORA POS Backups" / written));
  }
}

TEST(CreateBackup, RefusesNamesThatLeaveTheFolderOrHideCharacters) {
  Sandbox box;
  open_notes(box.db());
  // The explicit length 5 keeps the NUL and the x after it. Without it the string would end at
  // "nul", an acceptable name.
  for (const std::string& name :
       std::vector<std::string>{"../x", "a/b", "a\\b", "a..b", "", "   ", "bad\tname",
                                "line\nbreak", std::string("nul\0x", 5), "del\x7f"}) {
    auto info = create_offline_backup(box.app, name, "{}");
    ASSERT_FALSE(info.ok()) << name;
    EXPECT_EQ(info.error(), kBadName) << name;
  }
  EXPECT_THAT(names_in(box.downloads / "ZELVORA POS Backups"), testing::IsEmpty());
}

// Each call meets a different database problem: no file, an empty file, then a file of plain text.
// The first also passes a bad name, and the answer must still be about the database.
TEST(CreateBackup, ChecksTheDatabaseBeforeTheName) {
  Sandbox box;
  EXPECT_EQ(create_offline_backup(box.app, "../x", "{}").error(),
            "قاعدة بيانات Offline غير موجودة");
  write_file(box.db(), {});
  // Just the start is compared, because a cause follows the colon.
  EXPECT_EQ(
      create_offline_backup(box.app, "x", "{}").error().rfind("ملف قاعدة البيانات غير صالح: ", 0),
      0u);
  write_file(box.db(), bytes_of("this is not a database at all"));
  EXPECT_EQ(create_offline_backup(box.app, "x", "{}").error(),
            "الملف ليس قاعدة بيانات SQLite صحيحة");
}

// Covers two ways to lose the download folder: no entry for it, and an entry whose path is taken
// by a regular file, so no folder can be made below it. Both backups must still succeed, in the
// data folder.
TEST(CreateBackup, FallsBackToTheDataFolderWithoutAUsableDownloadFolder) {
  Sandbox box;
  open_notes(box.db());
  box.set_download_entry("");
  auto info = create_offline_backup(box.app, "a", "{}");
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->file_path, (box.data / "backups" / "a.zip").string());

  box.set_download_entry("$HOME/blocked");
  write_file(box.root / "home" / "blocked", bytes_of("a file, not a folder"));
  info = create_offline_backup(box.app, "b", "{}");
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->file_path, (box.data / "backups" / "b.zip").string());
}

TEST(CreateBackup, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  Sandbox box;
  open_notes(box.db());
  const fs::path folder = box.downloads / "ZELVORA POS Backups";
  fs::create_directories(folder);
  const fs::path victim = box.root / "victim";
  write_file(victim, bytes_of("keep me"));
  // Opening this name for writing would follow the link and overwrite the victim. The checks below
  // need the victim's text unchanged and a regular archive under the name.
  fs::create_symlink(victim, folder / "daily.zip");

  auto info = create_offline_backup(box.app, "daily.zip", "{}");
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(text_of(read_file(victim)), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder / "daily.zip"));
  EXPECT_EQ(list_zip(folder / "daily.zip").size(), 2u);
}

}  // namespace
