// The capability of the window "main": which plugin commands the page may call.
#include "shell/capability.hh"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "config/capability_table.hh"

namespace zelvora::shell {
namespace {

// Tests capability_allows and the table behind it from three sides. The parameterised suite puts
// hand-picked triples of window, plugin and command to it, each with its expected answer; the next
// test derives near misses from the table's own rows; the last compares the table with fixed
// counts per plugin. Adding or removing a row therefore means changing those counts as well.
struct CapabilityCase {
  const char* window;
  const char* plugin;
  const char* command;
  bool allowed;
};

// Empty on purpose: it only ties the parameter type to the suite name that TEST_P and the
// instantiation share.
class CapabilityDecides : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(CapabilityDecides, AllowsOnlyTableRowsForMain) {
  const auto& c = GetParam();
  EXPECT_EQ(capability_allows(c.window, c.plugin, c.command), c.allowed)
      << c.window << " plugin:" << c.plugin << "|" << c.command;
}

// Names must match exactly: "Status", "Main" and "sql " with a trailing blank are refused, and so
// are empty names. Permission goes by command, not by plugin: window has is_maximized but not
// close.
INSTANTIATE_TEST_SUITE_P(
    Table, CapabilityDecides,
    ::testing::Values(CapabilityCase{"main", "sql", "load", true},
                      CapabilityCase{"main", "sql", "execute", true},
                      CapabilityCase{"main", "sql", "select", true},
                      CapabilityCase{"main", "sql", "close", true},
                      CapabilityCase{"main", "sql", "batch", true},
                      CapabilityCase{"main", "sql", "drop", false},
                      CapabilityCase{"main", "http", "fetch", true},
                      CapabilityCase{"main", "http", "fetch_read_body", true},
                      CapabilityCase{"main", "event", "listen", true},
                      CapabilityCase{"main", "event", "emit", true},
                      CapabilityCase{"main", "opener", "open_url", true},
                      CapabilityCase{"main", "opener", "open_path", false},
                      CapabilityCase{"main", "nearpay", "status", true},
                      CapabilityCase{"main", "nearpay", "Status", false},
                      CapabilityCase{"main", "os", "platform", false},
                      CapabilityCase{"main", "os", "version", false},
                      CapabilityCase{"main", "os", "hostname", false},
                      CapabilityCase{"main", "window", "close", false},
                      CapabilityCase{"main", "window", "set_size", false},
                      CapabilityCase{"main", "webview", "create_webview", false},
                      CapabilityCase{"main", "window", "is_maximized", true},
                      CapabilityCase{"other", "sql", "load", false},
                      CapabilityCase{"Main", "sql", "load", false},
                      CapabilityCase{"", "sql", "load", false},
                      CapabilityCase{"main", "", "", false},
                      CapabilityCase{"main", "sql ", "load", false}));

// The lookup searches a sorted copy of the table: every row is found, and nothing beside a row.
TEST(CapabilityTable, EveryRowIsAllowedAndNoNeighbourOfOne) {
  for (const auto& row : config::capability_table()) {
    EXPECT_TRUE(capability_allows(row.window, row.plugin, row.command)) << row.plugin << "|" << row.command;
    // One character more or less lands close to the row in sorted order, where a search that
    // compared only a prefix would wrongly say yes: for "load" these are "load_" and "loa". The
    // test relies on no row being such a neighbour of another, and on commands not being empty.
    const std::string longer = std::string(row.command) + "_";
    const std::string shorter(row.command.substr(0, row.command.size() - 1));
    EXPECT_FALSE(capability_allows(row.window, row.plugin, longer)) << longer;
    EXPECT_FALSE(capability_allows(row.window, row.plugin, shorter)) << shorter;
    // Fails if the lookup mixes up the two fields.
    EXPECT_FALSE(capability_allows(row.window, row.command, row.plugin)) << "swapped " << row.plugin;
  }
}

TEST(CapabilityTable, HoldsTheResolvedSetForMainOnly) {
  const std::map<std::string, std::size_t> expected_per_family = {
      {"app", 8},  {"event", 4},  {"image", 5},  {"menu", 22},  {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28}, {"http", 5},
      {"sql", 5},  {"opener", 2}, {"nearpay", 9}};
  std::map<std::string, std::size_t> per_family;
  std::set<std::string> seen;
  for (const auto& row : config::capability_table()) {
    EXPECT_EQ(row.window, "main");
    ++per_family[std::string(row.plugin)];
    // insert reports false in second when the pair is already there, so a duplicate row is named
    // here.
    EXPECT_TRUE(seen.insert(std::string(row.plugin) + "|" + std::string(row.command)).second)
        << "twice: " << row.plugin << "|" << row.command;
  }
  // Comparing whole maps also catches a plugin that is in the table but not in the expected list.
  EXPECT_EQ(per_family, expected_per_family);
  // The sum of the counts above; a new row changes both.
  EXPECT_EQ(seen.size(), 113u);
}

}  // namespace
}  // namespace zelvora::shell
