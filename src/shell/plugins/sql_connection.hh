// One open SQLite database of the SQL plugin. The only file besides sql_connection.cc that knows
// a database exists; it names no SQLite type.
//
// Every statement call takes the connection's lock for its whole run, so a batch's transaction is
// never entered by another caller's statement and lastInsertId is always the caller's own.
//
// Threads: every member may be called from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/json.hh"
#include "lib/result.hh"

namespace zelvora::shell {

struct SqlStatement {
  std::string query;
  Json values = Json::array();  // numbers, texts, null, booleans (bound as 1 and 0)
};

class SqlConnection {
 public:
  // Opens (creating when missing) the file at `path` with URI names, extended result codes,
  // a 5 s busy timeout and foreign keys on; a file created here starts in WAL mode.
  // Fails with SQLite's message (for example "unable to open database file").
  static Result<std::shared_ptr<SqlConnection>> open(const std::filesystem::path& path);

  struct Handle;
  explicit SqlConnection(std::unique_ptr<Handle> handle);  // through open()
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Runs one statement to its end, rows (a PRAGMA's, a RETURNING's) discarded:
  // {rowsAffected, lastInsertId}; lastInsertId is null for a statement that writes nothing.
  Result<Json> execute(const SqlStatement& statement);
  // Runs one statement to its end and answers its rows as objects keyed by column name.
  Result<Json> select(const SqlStatement& statement);
  // Runs every statement as execute() inside one transaction: the list of their results, or,
  // after rolling everything back, the first failure's text.
  Result<Json> batch(const std::vector<SqlStatement>& statements);

 private:
  std::mutex mutex_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace zelvora::shell
