// The SQL plugin over real SQLite files in a temporary data folder.
#include "shell/plugins/sql_plugin.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace zelvora::shell {
namespace {

namespace fs = std::filesystem;

// Runs the SQL plugin against real SQLite files in a temporary folder and compares its answers as
// JSON. The fixture's helpers send load, execute, select and batch, and turn a failure into a text
// starting with "!", so an answer or an error is checked as one value. A query needs a loaded
// database, so load comes first, often through load_with_items(). AtOnceTest compares
// answer_at_once() with what select answers; EarlyOpenTest covers a database opened ahead of the
// page's load. Some tests add a second plugin or a thread to compete for the same file.
constexpr const char* kDb = "sqlite:shop.db";

struct SqlPluginTest : ::testing::Test {
  fs::path dir;
  std::unique_ptr<Plugin> sql;
  Caller caller;

  void SetUp() override {
    // The process id and the test's name together keep tests that run side by side out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("zelvora-sql-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The limit is short so that endless statements end soon, and the expected messages quote it.
    // The data folder is not made here: creating it is load's work.
    sql = make_sql_plugin(AppHandle{dir / "data", {}}, SqlLimits{std::chrono::milliseconds(300)});
  }
  void TearDown() override {
    // The plugin goes before its folder, so the files are not removed under a live plugin.
    sql.reset();
    fs::remove_all(dir);
  }

  // The answer, or "!" + the error text.
  Json call(std::string_view command, Json args) {
    // No answer means the command is unknown to the plugin, which differs from a command that
    // failed.
    auto answer = sql->call(command, args, caller);
    if (!answer) return "unhandled";
    return answer->ok() ? answer->value() : Json("!" + answer->error());
  }
  Json execute(const std::string& query, Json values = Json::array()) {
    return call("execute", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  Json select(const std::string& query, Json values = Json::array()) {
    return call("select", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  // A statement is an object with `query` and optionally `values`, `rows` (answer its rows instead
  // of the counts) and `mustChange` (fail the batch if it changes no row).
  Json batch(Json statements) { return call("batch", {{"db", kDb}, {"statements", statements}}); }
  // Makes two tables joined by a foreign key, and a trigger that refuses a negative quantity, so
  // tests can provoke either failure.
  void load_with_items() {
    ASSERT_EQ(call("load", {{"db", kDb}}), kDb);
    for (const char* ddl :
         {"CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL, "
          "active INTEGER)",
          "CREATE TABLE items (id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL "
          "REFERENCES products(id), qty INTEGER)",
          "CREATE TRIGGER no_negative BEFORE INSERT ON items WHEN NEW.qty < 0 BEGIN "
          "SELECT RAISE(ABORT, 'الكمية لا يمكن أن تكون سالبة'); END"}) {
      // Creating tables and triggers changes no row, so success reads as 0.
      ASSERT_EQ(execute(ddl)["rowsAffected"], 0) << ddl;
    }
  }
};

TEST_F(SqlPluginTest, LoadCreatesTheFileInTheDataFolderInWalMode) {
  // The folder must be absent at first, or the test could not show that load creates it.
  ASSERT_FALSE(fs::exists(dir / "data"));
  EXPECT_EQ(call("load", {{"db", kDb}}), kDb);
  EXPECT_TRUE(fs::exists(dir / "data" / "shop.db"));
  EXPECT_EQ(select("PRAGMA journal_mode"), Json::parse(R"([{"journal_mode":"wal"}])"));
  // SQLite keeps this setting per connection and normally has it off, so it must be turned on at
  // each open; WAL mode, in contrast, is stored in the file.
  EXPECT_EQ(select("PRAGMA foreign_keys"), Json::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(call("load", {{"db", kDb}}), kDb) << "a second load keeps the open database";
  // A write makes sure that the -wal and -shm files exist before their modes are read.
  execute("CREATE TABLE t (a)");
  for (const char* file : {"shop.db", "shop.db-wal", "shop.db-shm"}) {
    // 0600 lets the owner alone read and write. The two companion files matter too, as they hold
    // or index the same data.
    EXPECT_EQ(static_cast<int>(fs::status(dir / "data" / file).permissions()), 0600) << file;
  }
}

TEST_F(SqlPluginTest, LoadRefusesAddressesOutsideTheDataFolder) {
  // The last address climbs out only once its steps are followed: data/sub/.. is data, and the
  // next .. is the folder above it.
  for (const char* url : {"sqlite:../escape.db", "sqlite:/tmp/escape.db", "sqlite:", "mysql:x.db",
                          "sqlite:sub/../../escape.db"}) {
    const Json answer = call("load", {{"db", url}});
    ASSERT_TRUE(answer.is_string()) << url;
    EXPECT_TRUE(answer.get<std::string>().starts_with("!")) << url << " -> " << answer;
  }
  // This is where "../escape.db", taken from the data folder, would have landed.
  EXPECT_FALSE(fs::exists(dir / "escape.db"));
}

TEST_F(SqlPluginTest, LoadFailsOnAFileThatIsNoDatabase) {
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "shop.db") << "this is not a database, only some text long enough";
  EXPECT_EQ(call("load", {{"db", kDb}}), "!file is not a database");
  // A failed load must leave nothing half open: the next query is told that the database is
  // closed.
  EXPECT_EQ(execute("SELECT 1"), std::string("!database is closed: ") + kDb);
}

TEST_F(SqlPluginTest, ExecuteAnswersRowsAffectedAndLastInsertId) {
  load_with_items();
  EXPECT_EQ(execute("INSERT INTO products (name, price) VALUES (?, ?)", {"tea", 4.5}),
            Json::parse(R"({"rowsAffected":1,"lastInsertId":1})"));
  // The id column is an INTEGER PRIMARY KEY and so is SQLite's rowid: the given 41 is reported,
  // not 2, the next in sequence.
  EXPECT_EQ(execute("INSERT INTO products (id, name) VALUES (?, ?)", {41, "coffee"}),
            Json::parse(R"({"rowsAffected":1,"lastInsertId":41})"));
  // The update touches both rows but inserts none, so the id of the insert before it, 41, is still
  // reported.
  EXPECT_EQ(execute("UPDATE products SET price = ?", {7}),
            Json::parse(R"({"rowsAffected":2,"lastInsertId":41})"));
  // A PRAGMA returns a row through execute and reports no write of its own.
  EXPECT_EQ(execute("PRAGMA journal_mode = WAL"),
            Json::parse(R"({"rowsAffected":0,"lastInsertId":null})"));
  // Null here, although 41 was the last inserted id: a statement that is no write does not repeat
  // it.
  EXPECT_EQ(execute("PRAGMA busy_timeout = 5000"),
            Json::parse(R"({"rowsAffected":0,"lastInsertId":null})"));
}

TEST_F(SqlPluginTest, SelectKeysRowsByColumnAndMapsEachType) {
  load_with_items();
  // SQLite has no boolean type: true and false are stored as 1 and 0, and come back as those
  // numbers.
  execute("INSERT INTO products (name, price, active) VALUES (?, ?, ?)", {"شاي", 4.25, true});
  execute("INSERT INTO products (name, price, active) VALUES (?, ?, ?)", {"tea", nullptr, false});
  EXPECT_EQ(select("SELECT id, name AS title, price, active FROM products ORDER BY id"),
            Json::parse(R"([{"id":1,"title":"شاي","price":4.25,"active":1},
                            {"id":2,"title":"tea","price":null,"active":0}])"));
  // A query without a match answers an empty array, not null.
  EXPECT_EQ(select("SELECT name FROM products WHERE id = ?", {99}), Json::array());
  // A blob stays bytes here; the bridge writes it as an array of byte values.
  Json blobs = Json::array({Json::object()});
  blobs[0]["b"] = Json::binary({0, 255, 16});
  // An empty blob stays an empty run of bytes, so it can be told from NULL.
  blobs[0]["none"] = Json::binary({});
  EXPECT_EQ(select("SELECT X'00FF10' AS b, X'' AS none"), blobs);
}

TEST_F(SqlPluginTest, SelectRunsUpdateReturning) {
  load_with_items();
  execute("INSERT INTO products (name, price) VALUES ('tea', 1)");
  // RETURNING makes a write produce rows, so it can go through select. The column is REAL, so 1 +
  // 1 is answered as 2.0.
  EXPECT_EQ(select("UPDATE products SET price = price + 1 WHERE id = ? RETURNING price", {1}),
            Json::parse(R"([{"price":2.0}])"));
  EXPECT_EQ(select("SELECT price FROM products"), Json::parse(R"([{"price":2.0}])"));
  // Through execute the same kind of statement answers its counts, and the returned ids are left
  // out.
  EXPECT_EQ(execute("UPDATE products SET price = 5 RETURNING id")["rowsAffected"], 1);
}

TEST_F(SqlPluginTest, EnforcesForeignKeys) {
  load_with_items();
  // No product has the id 404. The text after the "!" is SQLite's own message.
  EXPECT_EQ(execute("INSERT INTO items (product_id, qty) VALUES (?, ?)", {404, 1}),
            "!FOREIGN KEY constraint failed");
  EXPECT_EQ(select("SELECT count(*) AS n FROM items"), Json::parse(R"([{"n":0}])"));
}

TEST_F(SqlPluginTest, PassesATriggersRaiseTextUnchanged) {
  load_with_items();
  execute("INSERT INTO products (name) VALUES ('tea')");
  // Nothing is added around the trigger's text, so a message written in the schema reaches the
  // caller word for word.
  EXPECT_EQ(execute("INSERT INTO items (product_id, qty) VALUES (1, -2)"),
            "!الكمية لا يمكن أن تكون سالبة");
}

TEST_F(SqlPluginTest, RunsOnlyOneStatementPerCall) {
  load_with_items();
  struct Case {
    const char* query;
    bool accepted;
  };
  // After the first statement, semicolons, blanks and comments are accepted; a second statement or
  // stray text is not. The refused inserts use the names d, e and f, so a row that slipped through
  // could be traced to its case.
  for (const Case& c : {Case{"INSERT INTO products (name) VALUES ('a');", true},
                        Case{"INSERT INTO products (name) VALUES ('b'); -- note", true},
                        Case{"INSERT INTO products (name) VALUES ('c'); /* x */ ;  ", true},
                        Case{"INSERT INTO products (name) VALUES ('d'); DROP TABLE items", false},
                        Case{"INSERT INTO products (name) VALUES ('e'); SELECT 1", false},
                        Case{"INSERT INTO products (name) VALUES ('f'); garbage", false}}) {
    const Json answer = execute(c.query);
    EXPECT_EQ(answer.is_object(), c.accepted) << c.query << " -> " << answer;
    if (!c.accepted) {
      EXPECT_EQ(answer,
                "!only one statement per call: the query holds text after its first "
                "statement");
    }
  }
  EXPECT_EQ(select("SELECT group_concat(name, '') AS names FROM products"),
            Json::parse(R"([{"names":"abc"}])"))
      << "a refused call runs nothing";
  // The items table can still be read, so the DROP TABLE behind the fourth insert did not run.
  EXPECT_EQ(select("SELECT count(*) AS n FROM items"), Json::parse(R"([{"n":0}])"));
  // A lone comment compiles to no statement, and this is an error of its own rather than an empty
  // success.
  EXPECT_EQ(execute("  -- nothing"), "!the query holds no statement");
}

TEST_F(SqlPluginTest, RefusesBadArguments) {
  load_with_items();
  // The number of values must match the number of placeholders; a missing one is not quietly bound
  // as NULL.
  EXPECT_EQ(execute("SELECT ?, ?", {1}), "!the statement takes 2 values but 1 were given");
  // The value given is itself an array. The message counts positions from one.
  EXPECT_EQ(execute("SELECT ?", Json::array({Json::array({1})})),
            "!value 1 cannot be bound: only numbers, texts, booleans and null can");
  EXPECT_EQ(call("execute", {{"db", kDb}}),
            "!invalid args `query` for command `execute`: command execute missing required key "
            "query");
  EXPECT_EQ(call("select", {{"query", "SELECT 1"}}),
            "!invalid args `db` for command `select`: command select missing required key db");
  // An unknown command gets no answer at all, not an error.
  EXPECT_EQ(call("vacuum", {{"db", kDb}}), "unhandled");
}

TEST_F(SqlPluginTest, BatchCommitsEveryStatementTogether) {
  load_with_items();
  // The second statement refers to product 1, which the first has just inserted, so the order
  // matters to the foreign key.
  const Json results = batch(Json::array(
      {{{"query", "INSERT INTO products (name) VALUES (?)"}, {"values", {"tea"}}},
       {{"query", "INSERT INTO items (product_id, qty) VALUES (?, ?)"}, {"values", {1, 3}}},
       {{"query", "UPDATE items SET qty = qty + 1"}}}));
  // The last id is that of the items insert, which the update after it leaves in place.
  EXPECT_EQ(results, Json::parse(R"([{"rowsAffected":1,"lastInsertId":1},
                                     {"rowsAffected":1,"lastInsertId":1},
                                     {"rowsAffected":1,"lastInsertId":1}])"));
  EXPECT_EQ(select("SELECT qty FROM items"), Json::parse(R"([{"qty":4}])"));
  // An empty batch succeeds with no results, provided the database is open.
  EXPECT_EQ(batch(Json::array()), Json::array());
}

// A document's reads ride in its batch: they see the writes before them, and a failing one takes
// the writes with it.
TEST_F(SqlPluginTest, BatchAnswersTheRowsOfTheStatementsThatAskForThem) {
  load_with_items();
  const Json results = batch(Json::array(
      {{{"query", "INSERT INTO products (name, price) VALUES (?, ?)"}, {"values", {"tea", 2.5}}},
       {{"query", "UPDATE products SET price = price * 2 RETURNING id, price"}, {"rows", true}},
       {{"query", "SELECT name FROM products WHERE id = ?"}, {"values", {404}}, {"rows", true}},
       {{"query", "SELECT name FROM products"}, {"rows", false}}}));
  // With `rows` true the rows take the place of the counts: 2.5 * 2 gives 5.0, and a read that
  // matches nothing gives an empty array. With `rows` false the counts are answered, as when the
  // key is left out.
  EXPECT_EQ(results, Json::parse(R"([{"rowsAffected":1,"lastInsertId":1},
                                     [{"id":1,"price":5.0}],
                                     [],
                                     {"rowsAffected":0,"lastInsertId":null}])"));
  EXPECT_EQ(batch(Json::array({{{"query", "INSERT INTO products (name) VALUES ('coffee')"}},
                               {{"query", "SELECT * FROM nowhere"}, {"rows", true}}})),
            "!no such table: nowhere");
  // The one row is tea from the first batch; coffee was not kept, because the read after it
  // failed.
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":1}])"));
  // A text is not converted to a boolean, even one that looks like a yes.
  EXPECT_EQ(batch(Json::array({{{"query", "SELECT 1"}, {"rows", "yes"}}})),
            "!invalid args `rows` for command `batch`: invalid type, expected a boolean");
}

// A guard (a counter moved on only from the value read) that finds its row taken takes the whole
// batch back.
TEST_F(SqlPluginTest, BatchFailsWhenAGuardedStatementChangesNothing) {
  load_with_items();
  execute("INSERT INTO products (name, price) VALUES ('tea', 2)");
  // The price in the WHERE clause is the value read earlier, so the update matches only while that
  // value still stands. An update that matches nothing is normally a success with 0 rows;
  // mustChange makes it a failure.
  const Json guard = {{"query", "UPDATE products SET price = price + 1 WHERE id = 1 AND price = ?"},
                      {"values", {2}},
                      {"mustChange", true}};
  const Json sale = {{"query", "INSERT INTO items (product_id, qty) VALUES (1, 1)"}};
  EXPECT_EQ(batch(Json::array({guard, sale})), Json::parse(R"([{"rowsAffected":1,"lastInsertId":1},
                                                                {"rowsAffected":1,"lastInsertId":1}])"));
  // The first batch moved the price from 2 to 3, so the guard now finds no row. The sale stands
  // before it this time, so its insert has to be undone, which the count of 1 below confirms.
  EXPECT_EQ(batch(Json::array({sale, guard})), "!a guarded statement of the batch changed no row");
  EXPECT_EQ(select("SELECT price, (SELECT count(*) FROM items) AS n FROM products"),
            Json::parse(R"([{"price":3.0,"n":1}])"));
  // The number 1 is not accepted in place of true.
  EXPECT_EQ(batch(Json::array({{{"query", "SELECT 1"}, {"mustChange", 1}}})),
            "!invalid args `mustChange` for command `batch`: invalid type, expected a boolean");
}

TEST_F(SqlPluginTest, BatchRollsBackEverythingOnTheFirstError) {
  load_with_items();
  execute("INSERT INTO products (name) VALUES ('tea')");
  // The first two statements are valid, the third sets off the trigger and the fourth would break
  // the foreign key. Getting the trigger's message shows that the batch ended at the third.
  const Json failing =
      Json::array({{{"query", "INSERT INTO products (name) VALUES (?)"}, {"values", {"coffee"}}},
                   {{"query", "INSERT INTO items (product_id, qty) VALUES (1, 2)"}},
                   {{"query", "INSERT INTO items (product_id, qty) VALUES (1, -1)"}},
                   {{"query", "INSERT INTO items (product_id, qty) VALUES (404, 1)"}}});
  EXPECT_EQ(batch(failing), "!الكمية لا يمكن أن تكون سالبة");
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":1}])"));
  // The valid item from the second statement is gone as well, not just the one that failed.
  EXPECT_EQ(select("SELECT count(*) AS n FROM items"), Json::parse(R"([{"n":0}])"));
  // The connection is usable again, outside any transaction.
  EXPECT_EQ(batch(Json::array({{{"query", "INSERT INTO items (product_id, qty) VALUES (1, 1)"}}})),
            Json::parse(R"([{"rowsAffected":1,"lastInsertId":1}])"));
  // Statements inside a batch are held to the same rule of one statement per query.
  EXPECT_EQ(batch(Json::array({{{"query", "SELECT 1; SELECT 2"}}})),
            "!only one statement per call: the query holds text after its first statement");
}

TEST_F(SqlPluginTest, QueriesAfterCloseFailUntilLoadedAgain) {
  load_with_items();
  execute("INSERT INTO products (name) VALUES ('tea')");
  // A second open database shows how far a close reaches: with `db` it ends that one, and without
  // it both are closed.
  ASSERT_EQ(call("load", {{"db", "sqlite:other.db"}}), "sqlite:other.db");
  EXPECT_EQ(call("close", {{"db", kDb}}), nullptr);
  EXPECT_EQ(select("SELECT 1 AS one"), std::string("!database is closed: ") + kDb);
  EXPECT_TRUE(call("select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}}).is_array());
  EXPECT_EQ(call("close", Json::object()), nullptr);
  EXPECT_EQ(call("select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}}),
            "!database is closed: sqlite:other.db");
  // Even a batch with nothing to run needs its database open.
  EXPECT_EQ(batch(Json::array()), std::string("!database is closed: ") + kDb);
  ASSERT_EQ(call("load", {{"db", kDb}}), kDb);
  // Closing loses no data: loading again opens the same file with its row.
  EXPECT_EQ(select("SELECT name FROM products"), Json::parse(R"([{"name":"tea"}])"));
}

TEST_F(SqlPluginTest, WritesNoFileOutsideTheDataFolder) {
  load_with_items();
  // This lies directly above the data folder but still inside the test's own folder, so TearDown
  // would remove it if it were ever created.
  const fs::path outside = dir / "outside.db";
  const std::string inside = (dir / "data" / "more.db").string();
  const std::string refused = "!a database may be attached or written only inside the data folder";
  struct Case {
    std::string query;
    Json values;
    bool allowed;
  };
  // The refused cases name a file by a plain path, a ".." step, a relative name, a file: address
  // and a bound value, which does not appear in the query text. Order matters among the allowed
  // ones: `more` has to be attached before a table can be created in it.
  for (const Case& c : {
           Case{"ATTACH DATABASE '" + outside.string() + "' AS x", Json::array(), false},
           Case{"ATTACH '" + (dir / "data" / ".." / "outside.db").string() + "' AS x", Json::array(), false},
           Case{"ATTACH 'relative.db' AS x", Json::array(), false},
           Case{"ATTACH 'file:" + outside.string() + "' AS x", Json::array(), false},
           Case{"ATTACH ? AS x", Json::array({outside.string()}), false},
           Case{"VACUUM INTO '" + outside.string() + "'", Json::array(), false},
           Case{"VACUUM INTO ?", Json::array({outside.string()}), false},
           Case{"ATTACH ':memory:' AS scratch", Json::array(), true},
           Case{"ATTACH '" + inside + "' AS more", Json::array(), true},
           Case{"CREATE TABLE more.t (a)", Json::array(), true},
           Case{"VACUUM INTO '" + (dir / "data" / "copy.db").string() + "'", Json::array(), true},
       }) {
    const Json answer = execute(c.query, c.values);
    if (c.allowed) {
      EXPECT_TRUE(answer.is_object()) << c.query << " -> " << answer;
    } else {
      EXPECT_EQ(answer, refused) << c.query;
    }
  }
  // An error alone is not enough: the refusal must come before SQLite creates the file.
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(dir / "data" / "copy.db"));
  EXPECT_EQ(execute("PRAGMA temp_store_directory = '/tmp'"),
            "!the folders SQLite uses for its files cannot be changed");
}

TEST_F(SqlPluginTest, NoStatementMakesTheFileUnopenable) {
  load_with_items();
  // The result is not checked, because what counts is that the UPDATE after it is refused.
  execute("PRAGMA writable_schema = ON");
  const Json damaged = execute("UPDATE sqlite_schema SET sql = 'garbage' WHERE name = 'products'");
  EXPECT_TRUE(damaged.is_string() && damaged.get<std::string>().starts_with("!")) << damaged;
  EXPECT_EQ(call("close", Json::object()), nullptr);
  // SQLite parses the stored schema when it opens a file anew, so damage would show only after a
  // close and a load.
  ASSERT_EQ(call("load", {{"db", kDb}}), kDb);
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":0}])"));
}

TEST_F(SqlPluginTest, LeavesTransactionsToTheBatch) {
  load_with_items();
  const std::string refused =
      "!transaction statements are not allowed: each call is its own transaction, and a batch is one";
  // Each one is sent through both commands, since either could otherwise leave a transaction open
  // on the connection.
  for (const char* query : {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "END", "ROLLBACK", "SAVEPOINT a",
                            "RELEASE a", "ROLLBACK TO a"}) {
    EXPECT_EQ(execute(query), refused) << query;
    EXPECT_EQ(select(query), refused) << query;
  }
  // A batch holding a COMMIT writes nothing, and the next one is not in a transaction left open.
  EXPECT_EQ(batch(Json::array({{{"query", "INSERT INTO products (name) VALUES ('tea')"}},
                               {{"query", "COMMIT"}},
                               {{"query", "INSERT INTO products (name) VALUES ('coffee')"}}})),
            refused);
  // A COMMIT that ran in the middle would have made tea permanent before the batch failed.
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":0}])"));
  EXPECT_EQ(batch(Json::array({{{"query", "INSERT INTO products (name) VALUES ('tea')"}}})),
            Json::parse(R"([{"rowsAffected":1,"lastInsertId":1}])"));
  // A trigger's BEGIN ... END is no transaction.
  EXPECT_TRUE(execute("CREATE TRIGGER stamp AFTER INSERT ON items BEGIN UPDATE products SET active = 1; END")
                  .is_object());
}

// Counts for ever: only a stop ends it.
constexpr const char* kEndlessCount =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// The connection keeps the page's plain statements prepared for their next run: each run must
// answer what a statement prepared for it would.
TEST_F(SqlPluginTest, RunsAStatementAgainAsAFreshOneWould) {
  load_with_items();
  const std::string insert = "INSERT INTO products (name, price) VALUES (?, ?)";
  EXPECT_EQ(execute(insert, {"tea", 5}), Json::parse(R"({"rowsAffected":1,"lastInsertId":1})"));
  // The same text as before, so the kept statement runs again: its null must replace the 5 bound
  // in the first run.
  EXPECT_EQ(execute(insert, {"coffee", nullptr}), Json::parse(R"({"rowsAffected":1,"lastInsertId":2})"));
  const std::string by_id = "SELECT name, price FROM products WHERE id = ?";
  EXPECT_EQ(select(by_id, {2}), Json::parse(R"([{"name":"coffee","price":null}])"));
  // Going from id 2 back to 1 would show a value or a position left over from the run before.
  EXPECT_EQ(select(by_id, {1}), Json::parse(R"([{"name":"tea","price":5.0}])"));
  // The 1 bound in the last run must not fill in for the missing value.
  EXPECT_EQ(select(by_id, Json::array()), "!the statement takes 1 values but 0 were given");
  EXPECT_EQ(select(by_id, {{{"not", "a value"}}}),
            "!value 1 cannot be bound: only numbers, texts, booleans and null can");
  // The statement still works after two refused calls, and answers no row because id 3 does not
  // exist yet.
  EXPECT_EQ(select(by_id, {3}), Json::array());
  // A run that fails, or is stopped, leaves the next one whole.
  const std::string with_id = "INSERT INTO products (id, name) VALUES (?, ?)";
  EXPECT_EQ(execute(with_id, {1, "again"}), "!UNIQUE constraint failed: products.id");
  // The failed insert with id 1 uses the same kept statement, which must be ready again for id 3.
  EXPECT_EQ(execute(with_id, {3, "milk"}), Json::parse(R"({"rowsAffected":1,"lastInsertId":3})"));
  // The second round meets what the first left behind: a statement that was stopped before, and
  // two refusals that must be repeated in full.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(select(kEndlessCount), "!the statement was stopped: it ran longer than 300 ms");
    EXPECT_EQ(execute("BEGIN"),
              "!transaction statements are not allowed: each call is its own transaction, and a batch is one");
    EXPECT_EQ(execute("ATTACH '/tmp/elsewhere.db' AS elsewhere"),
              "!a database may be attached or written only inside the data folder");
  }
  // Kept statements serve a batch as well, and the read finds the row 4 written just before it.
  EXPECT_EQ(batch(Json::array({{{"query", with_id}, {"values", {4, "salt"}}},
                               {{"query", by_id}, {"values", {4}}, {"rows", true}}})),
            Json::parse(R"([{"rowsAffected":1,"lastInsertId":4},[{"name":"salt","price":null}]])"));

  // Another connection changes the tables under the kept statements.
  const std::string every_column = "SELECT * FROM products WHERE id = ?";
  // This run fixes the column names for the kept statement, so the rename below has something to
  // overturn.
  EXPECT_EQ(select(every_column, {1}), Json::parse(R"([{"id":1,"name":"tea","price":5.0,"active":null}])"));
  const std::string quantity = "SELECT qty FROM items WHERE id = ?";
  EXPECT_EQ(select(quantity, {1}), Json::array());
  // A second plugin on the same folder has a connection of its own, so its changes reach the first
  // one only through the file.
  auto other = make_sql_plugin(AppHandle{dir / "data", {}}, SqlLimits{std::chrono::milliseconds(300)});
  auto run_other = [&](const char* query) {
    auto answer = other->call("execute", {{"db", kDb}, {"query", query}, {"values", Json::array()}}, caller);
    ASSERT_TRUE(answer && answer->ok()) << query << ": " << (answer ? answer->error() : "");
  };
  ASSERT_EQ(other->call("load", {{"db", kDb}}, caller)->value(), kDb);
  run_other("ALTER TABLE products RENAME COLUMN name TO title");
  run_other("DROP TABLE items");
  // The star must be expanded again after the rename: the key is now `title`, with the same row
  // behind it.
  EXPECT_EQ(select(every_column, {1}), Json::parse(R"([{"id":1,"title":"tea","price":5.0,"active":null}])"));
  // This statement names the old column itself, so it cannot be prepared again and has to fail.
  EXPECT_EQ(select(by_id, {1}), "!no such column: name");
  // Wrong values for a statement whose table is gone: the table is named first, as a fresh one does.
  EXPECT_EQ(select(quantity, Json::array()), "!no such table: items");
}

// Counts for ever: only a stop ends it.
constexpr const char* kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

TEST_F(SqlPluginTest, StopsWhatRunsPastTheTimeLimit) {
  load_with_items();
  EXPECT_EQ(select(kEndless), "!the statement was stopped: it ran longer than 300 ms");
  // Here the count feeds an insert: a write is stopped like a read and must add no row.
  EXPECT_EQ(execute(std::string("INSERT INTO products (name) ") + kEndless),
            "!the statement was stopped: it ran longer than 300 ms");
  // A batch shares one limit; what it wrote before the stop is rolled back.
  EXPECT_EQ(batch(Json::array({{{"query", "INSERT INTO products (name) VALUES ('tea')"}},
                               {{"query", std::string("INSERT INTO products (name) ") + kEndless}}})),
            "!the statement was stopped: it ran longer than 300 ms");
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":0}])"));
}

TEST_F(SqlPluginTest, StopsWhatRunsAndSkipsWhatWaitsOnceTheCallerIsGone) {
  // With five minutes allowed, the time limit cannot be what ends the endless statement; the stop
  // requests have to do it.
  sql = make_sql_plugin(AppHandle{dir / "data", {}}, SqlLimits{std::chrono::minutes(5)});
  load_with_items();
  std::stop_source first_gone, second_gone;
  // Runs one execute on a thread of its own, for a caller that counts as gone once the given
  // source is stopped. The source is held by reference, so it must outlive the future.
  auto run_as = [this](std::stop_source& gone, std::string query) {
    return std::async(std::launch::async, [this, &gone, query] {
      Caller who;
      who.gone = gone.get_token();
      auto answer = sql->call("execute", {{"db", kDb}, {"query", query}, {"values", Json::array()}}, who);
      return answer->ok() ? answer->value().dump() : answer->error();
    });
  };
  auto endless = run_as(first_gone, std::string("INSERT INTO products (name) ") + kEndless);
  // Gives the endless insert time to take the database, so that the next call has to wait behind
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto waiting = run_as(second_gone, "INSERT INTO products (name) VALUES ('never')");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The waiting call is cancelled while the first still runs. It never began, so its message
  // differs from that of a statement stopped midway.
  second_gone.request_stop();
  EXPECT_EQ(waiting.get(), "the caller is gone");
  first_gone.request_stop();
  EXPECT_EQ(endless.get(), "the statement was stopped: its caller is gone");
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":0}])"));
}

// A read the window answers on its main loop is answered as a worker answers it; everything
// else is left to call(), having run nothing.
struct AtOnceTest : SqlPluginTest {
  void SetUp() override {
    // The base clears the folder and makes its usual plugin, which is then replaced by one with
    // five minutes for a statement and 30 seconds for a read at once.
    SqlPluginTest::SetUp();
    // A budget no loaded machine outruns, so that only what must be left to call() is.
    sql = make_sql_plugin(AppHandle{dir / "data", {}},
                          SqlLimits{std::chrono::minutes(5), std::chrono::seconds(30)});
  }
  // The answer at once, or "left" when it is left to call().
  Json at_once(const std::string& query, Json values = Json::array()) {
    return at_once_args({{"db", kDb}, {"query", query}, {"values", values}});
  }
  Json at_once_args(const Json& args, std::string_view command = "select") {
    auto answer = sql->answer_at_once(command, args, caller);
    return answer ? *answer : Json("left");
  }
};

TEST_F(AtOnceTest, AnswersAReadAsSelectDoes) {
  load_with_items();
  execute("INSERT INTO products (name, price, active) VALUES (?, ?, ?)", {"شاي", 4.25, true});
  execute("INSERT INTO products (name, price, active) VALUES (?, ?, ?)", {"tea \"x\"\n", nullptr, false});
  execute("INSERT INTO items (product_id, qty) VALUES (1, 3), (2, 5), (1, 7)");
  // The reads gather values whose JSON form is easy to get wrong: quotes and line breaks, Arabic
  // text, invalid UTF-8, blobs, two columns of one name, a negative zero, the largest 64-bit
  // integer and null.
  const std::vector<std::pair<std::string, Json>> reads = {
      {"SELECT 1", Json::array()},
      {"SELECT id, name AS title, price, active FROM products ORDER BY id", Json::array()},
      {"SELECT name FROM products WHERE id = ?", {99}},
      {"SELECT name, price FROM products WHERE name = ? OR active = ?", {"شاي", false}},
      {"SELECT X'00FF10' AS b, X'' AS none, CAST(X'FFFE41' AS TEXT) AS bad_text", Json::array()},
      {"SELECT 1 AS a, 2 AS a, 2.5 AS f, -0.0 AS z, 9223372036854775807 AS big, NULL AS n",
       Json::array()},
      {"SELECT p.name, sum(i.qty) AS qty FROM products p JOIN items i ON i.product_id = p.id "
       "GROUP BY p.id ORDER BY qty DESC",
       Json::array()},
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50) "
       "SELECT x, x * 1.5 AS y FROM c",
       Json::array()},
      {"SELECT json_object('a', 1, 'b', 'ب') AS j, ? AS v", {"value"}},
      {"  SELECT 7 AS n ; -- trailing blanks and a comment", Json::array()},
  };
  for (const auto& [query, values] : reads) {
    // Never prepared here: a statement is tried at once only once it is kept from a run.
    EXPECT_EQ(at_once(query, values), "left") << query;
    const Json answer = select(query, values);
    EXPECT_EQ(at_once(query, values), answer) << query;
    // Asked twice, because the second answer would differ if the first had left the statement
    // midway.
    EXPECT_EQ(at_once(query, values), answer) << query;
  }
  // Values missing or null are none, as for select().
  for (const Json& args : {Json{{"db", kDb}, {"query", "SELECT 1"}},
                           Json{{"db", kDb}, {"query", "SELECT 1"}, {"values", nullptr}}}) {
    EXPECT_EQ(at_once_args(args), call("select", args)) << args.dump();
  }
  // Other values for a kept statement.
  select("SELECT name FROM products WHERE id = ?", {1});
  // The loop ran this query with 99 and found nothing; with 1 there is a row, so values of an
  // earlier run would be noticed.
  EXPECT_EQ(at_once("SELECT name FROM products WHERE id = ?", {1}), select("SELECT name FROM products WHERE id = ?", {1}));
}

TEST_F(AtOnceTest, LeavesToCallWhatMayWriteOrFailHavingRunNothing) {
  load_with_items();
  execute("INSERT INTO products (name, price) VALUES ('tea', 1)");
  // Writes kept from a run of their own are still left to call().
  const std::vector<std::string> writes = {
      "INSERT INTO products (name) VALUES ('again') RETURNING id",
      "UPDATE products SET price = price + 1 WHERE name = 'again' RETURNING price",
      "DELETE FROM products WHERE name = 'again' RETURNING id"};
  // Run in this order they add a row, update it and delete it, one row each time, so the table
  // ends with tea alone.
  for (const auto& query : writes) ASSERT_EQ(select(query).size(), 1u) << query;
  // In reverse the insert comes last: had it run, no delete would follow to hide the new row from
  // the count below.
  for (auto query = writes.rbegin(); query != writes.rend(); ++query) {
    EXPECT_EQ(at_once(*query), "left") << *query;
  }
  EXPECT_EQ(select("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":1}])"));
  const std::vector<std::pair<std::string, Json>> left = {
      {"PRAGMA table_info(products)", Json::array()},
      {"PRAGMA user_version = 7", Json::array()},
      {"CREATE TABLE extra (a)", Json::array()},
      {"BEGIN", Json::array()},
      {"ATTACH DATABASE ':memory:' AS other", Json::array()},
      {"SELECT * FROM nowhere", Json::array()},
      {"SELECT ? AS n", Json::array()},
      {"SELECT 1; SELECT 2", Json::array()},
      {"SELECT 1", {Json::object()}},
      {"", Json::array()},
  };
  // The first round asks before call() has seen the statements, the second after it has run or
  // refused them once. Neither may get an answer at once.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [query, values] : left) EXPECT_EQ(at_once(query, values), "left") << query;
    // Statements that fail, once more having run once.
    for (const auto& [query, values] : left) select(query, values);
  }
  EXPECT_EQ(select("SELECT count(*) AS n, sum(price) AS total FROM products"),
            Json::parse(R"([{"n":1,"total":1.0}])"));
  // What call() ran of the list: the statements that do something when they run.
  EXPECT_EQ(select("PRAGMA user_version"), Json::parse(R"([{"user_version":7}])"));
  // call() was sent the CREATE TABLE in both rounds, but the second found the table already there.
  EXPECT_EQ(select("SELECT count(*) AS n FROM sqlite_schema WHERE name = 'extra'"),
            Json::parse(R"([{"n":1}])"));
  // Values that do not fit a kept statement are left to call() too.
  select("SELECT ? AS n", {1});
  EXPECT_EQ(at_once("SELECT ? AS n", Json::array()), "left");
  EXPECT_EQ(at_once("SELECT ? AS n", {Json::object()}), "left");
  // The two misfits do not spoil the kept statement: it answers 2, not the 1 of its first run.
  EXPECT_EQ(at_once("SELECT ? AS n", {2}), Json::parse(R"([{"n":2}])"));

  // Missing keys, wrong types and a database that is not loaded draw no error here; reporting them
  // is left to call().
  for (const Json& args : {Json{{"query", "SELECT 1"}}, Json{{"db", kDb}},
                           Json{{"db", kDb}, {"query", "SELECT 1"}, {"values", "x"}},
                           Json{{"db", "sqlite:other.db"}, {"query", "SELECT 1"}}, Json::array()}) {
    EXPECT_EQ(at_once_args(args), "left") << args.dump();
  }
  select("SELECT 1");
  const Json read = {{"db", kDb}, {"query", "SELECT 1"}, {"values", Json::array()}};
  // The same arguments are answered at the end under select, so it is the command's name alone
  // that leaves them to call().
  for (const char* command : {"execute", "batch", "load", "close", "nothing"}) {
    EXPECT_EQ(at_once_args(read, command), "left") << command;
  }
  EXPECT_EQ(at_once_args(read), Json::parse(R"([{"1":1}])"));
}

TEST_F(AtOnceTest, LeavesAReadToCallWhileTheDatabaseIsBusy) {
  load_with_items();
  // Three million steps take long enough to be caught running, yet they end with a known answer.
  const std::string slow =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
      "SELECT max(x) AS n FROM c";
  // Without this run the read would be left for not being kept, and the test would say nothing
  // about a busy database.
  select("SELECT 1 AS n");
  auto running = std::async(std::launch::async, [&] { return select(slow); });
  // Never waiting for it: while it holds the database, a read is left to call().
  bool left = false;
  // Asks about once a millisecond until a read is turned away; if the slow query ends first,
  // `left` stays false and the test fails.
  while (!left && running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    left = at_once("SELECT 1 AS n") == "left";
  }
  EXPECT_TRUE(left);
  EXPECT_EQ(running.get(), Json::parse(R"([{"n":3000000}])"));
  // Being turned away has no lasting effect: the read is answered again once the database is free.
  EXPECT_EQ(at_once("SELECT 1 AS n"), Json::parse(R"([{"n":1}])"));
}

TEST_F(AtOnceTest, StopsAReadPastItsBudgetAndLeavesItToCallFromThenOn) {
  // A read at once gets 1000 microseconds here, while call() keeps its five minutes, so the slow
  // query can finish only through call().
  sql = make_sql_plugin(AppHandle{dir / "data", {}},
                        SqlLimits{std::chrono::minutes(5), std::chrono::microseconds(1000)});
  load_with_items();
  const std::string slow =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
      "SELECT max(x) AS n FROM c";
  EXPECT_EQ(select(slow), Json::parse(R"([{"n":3000000}])"));
  EXPECT_EQ(at_once(slow), "left") << "stopped past its budget";
  EXPECT_EQ(select(slow), Json::parse(R"([{"n":3000000}])")) << "then run by call() as ever";
  EXPECT_EQ(at_once(slow), "left");
  // The slow statement alone is affected: a quick one is still answered at once.
  select("SELECT 1 AS n");
  EXPECT_EQ(at_once("SELECT 1 AS n"), Json::parse(R"([{"n":1}])"));
}

// A read at once waits for no other connection's lock, and leaves the connection's own wait
// as it was: a write still waits for another connection's transaction to end.
TEST_F(AtOnceTest, LeavesTheConnectionsWaitForOtherWritersAsItWas) {
  load_with_items();
  // Both reads run once here so that they are kept, and can be tried at once further down.
  select("SELECT count(*) AS n FROM products");
  select("SELECT name FROM products ORDER BY id");
  auto other = make_sql_plugin(AppHandle{dir / "data", {}}, SqlLimits{std::chrono::minutes(5)});
  ASSERT_TRUE(other->call("load", {{"db", kDb}}, caller)->ok());
  auto writing = std::async(std::launch::async, [&] {
    // A write transaction held for a while by the other connection.
    const Json statements = Json::array(
        {{{"query", "INSERT INTO products (name) VALUES ('other')"}},
         {{"query",
           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
           "SELECT max(x) FROM c"}}});
    auto answer = other->call("batch", {{"db", kDb}, {"statements", statements}}, caller);
    return answer->ok() ? answer->value().size() : 0u;
  });
  // Gives the other connection time to insert its row and enter the long count, with its
  // transaction still open.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // In WAL mode a reader is not held up by a writer and sees the last committed state, so the
  // uncommitted row is not counted.
  EXPECT_EQ(at_once("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":0}])"));
  // This write has to wait for the other transaction to end. If the read at once had left the wait
  // at zero, it would fail as locked instead.
  EXPECT_EQ(execute("INSERT INTO products (name) VALUES ('mine')")["rowsAffected"], 1);
  EXPECT_EQ(writing.get(), 2u);
  // The other row has the lower id, because its transaction ended before this connection could
  // insert.
  EXPECT_EQ(at_once("SELECT name FROM products ORDER BY id"),
            Json::parse(R"([{"name":"other"},{"name":"mine"}])"));
  // The page's own wait stays as it set it.
  execute("PRAGMA busy_timeout = 1234");
  select("SELECT count(*) AS n FROM products");
  EXPECT_EQ(at_once("SELECT count(*) AS n FROM products"), Json::parse(R"([{"n":2}])"));
  // Asked after a read at once, so a value other than 1234 would mean that read had changed the
  // setting.
  EXPECT_EQ(select("PRAGMA busy_timeout"), Json::parse(R"([{"timeout":1234}])"));
}

// The window opens the page's database while GTK and WebKit start; the page's load takes it.
struct EarlyOpenTest : SqlPluginTest {
  // The last argument names the database to open ahead; nothing happens to it until start_early()
  // is called.
  std::unique_ptr<Plugin> early_plugin() {
    return make_sql_plugin(AppHandle{dir / "data", {}}, SqlLimits{std::chrono::milliseconds(300)}, kDb);
  }
  // Polls for up to 500 * 10 ms, or 5 seconds, since the file may appear after start_early() has
  // returned.
  static bool appears(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
  }
};

TEST_F(EarlyOpenTest, OpensBeforeTheLoadYetServesOnlyAfterIt) {
  sql = early_plugin();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(dir / "data")) << "nothing opens until the window asks";
  sql->start_early();
  ASSERT_TRUE(appears(dir / "data" / "shop.db"));
  EXPECT_EQ(select("SELECT 1 AS one"), "!database is closed: sqlite:shop.db") << "not the page's before its load";
  EXPECT_EQ(call("load", {{"db", kDb}}), kDb);
  // A database opened early must have the same settings and file mode as one that load opens
  // itself.
  EXPECT_EQ(select("PRAGMA journal_mode"), Json::parse(R"([{"journal_mode":"wal"}])"));
  EXPECT_EQ(select("PRAGMA foreign_keys"), Json::parse(R"([{"foreign_keys":1}])"));
  EXPECT_EQ(static_cast<int>(fs::status(dir / "data" / "shop.db").permissions()), 0600);
}

TEST_F(EarlyOpenTest, AFailedEarlyOpenLeavesTheLoadItsOwnFailureAndARetry) {
  // `spoil` puts an obstacle in the way of the open and `mend` takes it away again, so one plugin
  // can be seen failing and then recovering.
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::function<void()> mend;
  } cases[] = {
      {"a file that is no database",
       [&] {
         fs::create_directories(dir / "data");
         std::ofstream(dir / "data" / "shop.db") << std::string(4096, 'x');
       },
       [&] { fs::remove(dir / "data" / "shop.db"); }},
      {"a folder in the file's place", [&] { fs::create_directories(dir / "data" / "shop.db"); },
       [&] { fs::remove(dir / "data" / "shop.db"); }},
      {"a file where the data folder should be",
       [&] {
         fs::create_directories(dir);
         std::ofstream(dir / "data") << "x";
       },
       [&] { fs::remove(dir / "data"); }},
  };
  for (const auto& c : cases) {
    // Removes what the case before left, since its last load created a real database.
    fs::remove_all(dir);
    c.spoil();
    // The error of an ordinary load is the measure: the early plugin must report exactly the same
    // text.
    const Json before = call("load", {{"db", kDb}});  // a plugin that opens nothing early
    ASSERT_TRUE(before.is_string() && before.get<std::string>().starts_with("!")) << c.what << ": " << before;
    auto early = early_plugin();
    early->start_early();
    // Lets the early open meet the obstacle before the load asks for its result.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto load = [&] {
      auto answer = early->call("load", {{"db", kDb}}, caller);
      return answer->ok() ? answer->value() : Json("!" + answer->error());
    };
    EXPECT_EQ(load(), before) << c.what;
    c.mend();
    EXPECT_EQ(load(), kDb) << c.what << ": the next load opens the file itself";
  }
}

TEST_F(EarlyOpenTest, TheDatabaseThePageNamesWinsAndACloseDropsTheEarlyOne) {
  sql = early_plugin();
  sql->start_early();
  ASSERT_TRUE(appears(dir / "data" / "shop.db"));
  const std::string other = "sqlite:other.db";
  // The page asks for a database other than the one opened early. It gets the one it names, and
  // the early one stays closed to its queries.
  EXPECT_EQ(call("load", {{"db", other}}), other);
  EXPECT_EQ(call("execute", {{"db", other}, {"query", "CREATE TABLE t (a)"}, {"values", Json::array()}})["rowsAffected"], 0);
  EXPECT_TRUE(fs::exists(dir / "data" / "other.db"));
  EXPECT_EQ(select("SELECT 1 AS one"), "!database is closed: sqlite:shop.db");

  // The close is accepted although this database was never loaded, and it must let go of the early
  // connection.
  EXPECT_EQ(call("close", {{"db", kDb}}), nullptr);
  // A connection still held would go on using the deleted files, and no new shop.db would appear.
  // The file's return and its empty schema show that load opened it again.
  fs::remove(dir / "data" / "shop.db");
  fs::remove(dir / "data" / "shop.db-wal");
  fs::remove(dir / "data" / "shop.db-shm");
  EXPECT_EQ(call("load", {{"db", kDb}}), kDb) << "closed before its load: opened afresh";
  EXPECT_TRUE(fs::exists(dir / "data" / "shop.db"));
  EXPECT_EQ(select("SELECT count(*) AS n FROM sqlite_schema"), Json::parse(R"([{"n":0}])"));
}

}  // namespace
}  // namespace zelvora::shell
