// The SQL plugin ("plugin:sql|…"): SQLite databases named by "sqlite:" + a name inside the data
// folder, one statement per call, and an atomic batch for a document's rows.
//
//   load    {db}                      -> db (the address, as given); opens once, file created
//   execute {db, query, values}       -> {rowsAffected, lastInsertId}
//   select  {db, query, values}       -> [{column: value, …}, …]; a blob is a binary value,
//                                        which the page receives as an array of byte values
//   batch   {db, statements: [{query, values}]} -> [{rowsAffected, lastInsertId}, …]
//   close   {db?}                     -> null; one database, or every one when db is missing
//
// Failures are texts: SQLite's own message for a failing statement (a trigger's RAISE text as
// written), "database is closed: DB" for a database not loaded (or closed), and the
// one-statement, binding and address texts of sql_connection.cc and sql_plugin.cc.
//
// With an early database named, start_early() opens it on a thread of its own; the page's first
// load of that name then takes the open connection. Until that load it is not open for the page
// (its statements fail "database is closed"), a close drops it, and an early open that failed
// leaves the load to open the file itself, with the same failure text as ever.
//
// A statement (or a whole batch) is stopped when it runs longer than the time limit, or when its
// caller is gone (Caller::gone); see sql_connection.hh for the texts.
//
// answer_at_once answers a select on the calling thread when it only reads rows, its database is
// free and it ends within SqlLimits::at_once (SqlConnection::select_at_once); anything else, a
// failure included, is left to call().
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "lib/app_handle.hh"
#include "shell/plugin.hh"

namespace zelvora::shell {

struct SqlLimits {
  // Far above the page's slowest statement (an integrity check of a large database before a
  // backup takes seconds): only a runaway query meets it.
  std::chrono::milliseconds statement_time{60'000};
  // How long a read answered at once (Plugin::answer_at_once, on the window's main loop, where a
  // frame is 16 ms) may run before it is stopped and left to a worker.
  std::chrono::microseconds at_once{1000};
};

// `early_database`: the address ("sqlite:NAME") that start_early() opens; none when empty.
std::unique_ptr<Plugin> make_sql_plugin(const AppHandle& app, SqlLimits limits = {},
                                        std::string early_database = {});

}  // namespace zelvora::shell
