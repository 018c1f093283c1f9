// One open SQLite database of the SQL plugin. The only file besides sql_connection.cc that knows
// a database exists; it names no SQLite type.
//
// Every statement call takes the connection's lock for its whole run, so a batch's transaction is
// never entered by another caller's statement and lastInsertId is always the caller's own.
// A call is stopped (SQLite interrupts it between steps) when it runs longer than the
// connection's time limit or when its caller is gone; a call whose caller goes while it waits
// for the lock never runs.
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora::shell {

struct SqlStatement {
  std::string query;
  Json values = Json::array();  // numbers, texts, null, booleans (bound as 1 and 0)
  bool rows = false;            // in a batch: answer the statement's rows, as select() does
  bool must_change = false;     // in a batch: fail it, all rolled back, when this changes no row
};

// The failure of a batch whose statement with `must_change` changed no row (a guard that found
// its row taken by another writer).
inline constexpr const char* kGuardChangedNothing = "a guarded statement of the batch changed no row";

class SqlConnection {
 public:
  // Opens (creating when missing) the file at `path` with URI names, extended result codes,
  // a 5 s busy timeout and foreign keys on; a file created here starts in WAL mode.
  // Fails with SQLite's message (for example "unable to open database file").
  // The file is created readable by its owner only. The connection is defensive (no statement
  // can corrupt the file's structure), and the page's statements may neither control
  // transactions nor attach or VACUUM INTO a file outside the file's folder.
  static Result<std::shared_ptr<SqlConnection>> open(const std::filesystem::path& path,
                                                      std::chrono::milliseconds time_limit);

  struct Handle;
  explicit SqlConnection(std::unique_ptr<Handle> handle);  // through open()
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Each call fails, besides SQLite's own messages, with
  //   "the statement was stopped: it ran longer than N s"   the time limit passed
  //   "the statement was stopped: its caller is gone"      `gone` was requested while it ran
  //   "the caller is gone"                                 ... while it waited for the lock
  //   "transaction statements are not allowed: ..."        BEGIN, COMMIT, ROLLBACK, SAVEPOINT,
  //                                                        RELEASE (also inside a batch)
  //   "a database may be attached or written only inside the data folder"
  //   "the folders SQLite uses for its files cannot be changed"

  // Runs one statement to its end, rows (a PRAGMA's, a RETURNING's) discarded:
  // {rowsAffected, lastInsertId}; lastInsertId is null for a statement that writes nothing.
  Result<Json> execute(const SqlStatement& statement, std::stop_token gone = {});
  // Runs one statement to its end and answers its rows as objects keyed by column name.
  Result<Json> select(const SqlStatement& statement, std::stop_token gone = {});
  // Runs every statement as execute() inside one transaction (as select() when it asks for its
  // rows): the list of their results, or, after rolling everything back, the first failure's
  // text. The time limit is the whole batch's. A document's reads and writes thus take one call.
  Result<Json> batch(const std::vector<SqlStatement>& statements, std::stop_token gone = {});

  // select()'s rows for the statement `query` with `values`, had at once on this thread when that is sure to change nothing and to be
  // quick: the connection is free this moment, the statement is kept prepared from an earlier
  // run, only reads rows, needs no wait for another connection's lock, succeeds and ends within
  // `budget`. Otherwise nothing, nothing changed (a run past `budget` is stopped), and the caller
  // runs select() as ever; a statement once stopped so is not tried again here.
  std::optional<Json> select_at_once(std::string_view query, const Json& values,
                                     std::chrono::microseconds budget);

 private:
  // Takes the lock for one call and arms the stop for it; fails when the caller goes first.
  class Turn;

  std::timed_mutex mutex_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace zelvora::shell
