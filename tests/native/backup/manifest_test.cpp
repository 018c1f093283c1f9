/*
 * Feeds manifest texts to the parser one by one and checks either the fields it read or the start
 * of its failure text. One parameterised test serves all cases; the table at the end decides which
 * outcome each expects.
 */
#include "backup/manifest.hh"

#include <gtest/gtest.h>

namespace {

using zelvora::backup::parse_manifest;

struct Case {
  const char* text;
  const char* problem;  // start of the failure text; nullptr when the manifest is accepted
};

class ManifestReading : public testing::TestWithParam<Case> {};

TEST_P(ManifestReading, AcceptsOnlyTheFourKeysOnceWithTheirTypes) {
  const Case& c = GetParam();
  auto manifest = parse_manifest(c.text);
  // Accepted texts must all carry the values A, E and D, since those are compared here.
  if (c.problem == nullptr) {
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest->app, "A");
    EXPECT_EQ(manifest->edition, "E");
    EXPECT_EQ(manifest->database, "D");
  } else {
    ASSERT_FALSE(manifest.ok()) << c.text;
    // Matching at position 0 leaves the rest of the message open, such as the JSON library's own
    // wording.
    EXPECT_EQ(manifest.error().rfind(c.problem, 0), 0u) << manifest.error();
  }
}

// The version must be written as an integer within 32 unsigned bits: 4294967295 passes and
// 4294967296 is an invalid value, while 1.0 and 1e0 are invalid types although they equal 1.
// Unknown keys may repeat, and an "app" nested inside one does not count as a second `app`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestReading,
    testing::Values(
        Case{R"({"app":"A","edition":"E","version":1,"database":"D"})", nullptr},
        Case{
            R"({"x":1,"app":"A","edition":"E","version":4294967295,"database":"D","x":[{"app":1}],"counts":{"a":1,"a":2}})",
            nullptr},
        Case{R"({"app":"A","edition":"E","version":1,"database":"D","app":"A"})",
             "duplicate field `app`"},
        Case{R"({"app":"A","edition":"E","version":1.0,"database":"D"})",
             "invalid type for `version`: 1.0"},
        Case{R"({"app":"A","edition":"E","version":1e0,"database":"D"})",
             "invalid type for `version`"},
        Case{R"({"app":"A","edition":"E","version":-1,"database":"D"})",
             "invalid value for `version`: -1"},
        Case{R"({"app":"A","edition":"E","version":4294967296,"database":"D"})",
             "invalid value for `version`"},
        Case{R"({"app":"A","edition":"E","version":"1","database":"D"})",
             "invalid type for `version`"},
        Case{R"({"app":null,"edition":"E","version":1,"database":"D"})", "invalid type for `app`"},
        Case{R"({"app":"A","version":1,"database":"D"})", "missing field `edition`"},
        Case{R"([{"app":"A","edition":"E","version":1,"database":"D"}])", "invalid type: an array"},
        Case{R"({"app":"A","edition":"E","version":1,"database":"D"} x)",
             "[json.exception.parse_error"},
        Case{"", "[json.exception.parse_error"}));

}  // namespace
