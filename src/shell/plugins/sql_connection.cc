// The SQL plugin's one SQLite file: the connection, statement binding and row conversion.
#include "shell/plugins/sql_connection.hh"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <system_error>
#include <utility>

namespace zelvora::shell {

namespace {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

using Clock = std::chrono::steady_clock;

// How often (in virtual machine steps) a running statement looks whether it must stop.
constexpr int kStopCheckSteps = 1000;
constexpr auto kLockWaitSlice = std::chrono::milliseconds(50);

enum class StopReason { none, time, gone };

std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

constexpr const char* kNoTransactions =
    "transaction statements are not allowed: each call is its own transaction, and a batch is one";
constexpr const char* kOutsideFolder =
    "a database may be attached or written only inside the data folder";
constexpr const char* kNoGlobalFolders = "the folders SQLite uses for its files cannot be changed";

// Statements kept prepared per connection for their next run (a page runs the same few texts
// again and again).
constexpr std::size_t kKeptStatements = 32;
constexpr std::size_t kSlowRemembered = 32;

}  // namespace

struct SqlConnection::Handle {
  DatabasePtr db;
  std::filesystem::path folder;  // the data folder, without links
  std::chrono::milliseconds time_limit{};
  // The call being run (set under the connection's lock).
  bool armed = false;
  Clock::time_point deadline;
  std::stop_token gone;
  StopReason stopped = StopReason::none;
  bool screening = false;  // a page's statement is being prepared
  std::string refusal;     // why the authorizer refused something during this call
  // What the authorizer saw while a page's statement was prepared: only rows read and written
  // (no schema, pragma, attachment or transaction), and at least one row statement.
  bool plain = true;
  bool rows_touched = false;
  // Plain statements kept prepared (reset, their values cleared) by their text, the most recent
  // last. Declared after `db`, so they are finalized before it closes.
  std::vector<std::pair<std::string, StatementPtr>> kept;
  // Hashes of the texts that outran select_at_once's budget, the most recent last.
  std::vector<std::size_t> slow;
  // "PRAGMA busy_timeout": the wait for other connections' locks as it stands (the page may
  // set its own), which select_at_once puts back after its own run without one.
  StatementPtr busy_timeout;
};

namespace {

using Handle = SqlConnection::Handle;

// True for a file name that SQLite resolves inside `folder`: an absolute path below it (what a
// relative name means depends on the working folder, and "file:" names are addresses).
bool inside_folder(const std::filesystem::path& folder, const char* name) {
  if (name == nullptr) return false;  // an expression, unknown before the statement runs
  std::string_view text(name);
  if (text.empty() || text == ":memory:") return true;  // a private temporary database
  if (!text.starts_with('/')) return false;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::path(text), ec);
  if (ec) return false;
  auto part = file.begin();
  for (const auto& step : folder) {
    if (part == file.end() || *part != step) return false;
    ++part;
  }
  return part != file.end();
}

// Keeps the page's statements inside the data folder and out of transaction control.
// Notes whether a statement being prepared only reads and writes rows (so it may be kept).
void note_action(Handle& handle, int action) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      handle.rows_touched = true;
      break;
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      break;
    default:
      handle.plain = false;
  }
}

int authorize(void* data, int action, const char* first, const char*, const char*, const char*) {
  auto* handle = static_cast<Handle*>(data);
  if (handle->screening) note_action(*handle, action);
  const char* refusal = nullptr;
  switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      // SQLite's own statements inside a VACUUM are checked while it runs, not while preparing.
      if (handle->screening) refusal = kNoTransactions;
      break;
    case SQLITE_ATTACH:  // also the file a VACUUM INTO writes, named when it runs
      if (!inside_folder(handle->folder, first)) refusal = kOutsideFolder;
      break;
    case SQLITE_PRAGMA:
      if (first != nullptr && (std::string_view(first) == "temp_store_directory" ||
                               std::string_view(first) == "data_store_directory")) {
        refusal = kNoGlobalFolders;
      }
      break;
    default:
      break;
  }
  if (refusal == nullptr) return SQLITE_OK;
  if (handle->refusal.empty()) handle->refusal = refusal;
  return SQLITE_DENY;
}

constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kOneStatementOnly =
    "only one statement per call: the query holds text after its first statement";

Failure sqlite_failure(sqlite3* db) {
  return fail(sqlite3_errmsg(db));
}

// Runs a fixed statement of our own (settings, transaction control).
Result<Unit> run_fixed(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite_failure(db);
  return Unit{};
}

// True when [from, end) holds nothing but blanks, comments and empty statements.
bool nothing_but_blanks(sqlite3* db, const char* from, const char* end) {
  while (from < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, from, static_cast<int>(end - from), &raw, &next) != SQLITE_OK) {
      return false;
    }
    StatementPtr extra(raw);
    if (extra || next == from) return !extra && next == end;
    from = next;
  }
  return true;
}

// A page's statement for one run. A plain one goes back to the connection's kept statements
// when the run ends (reset, its values cleared); SQLite prepares a kept statement again by
// itself when the schema changed since.
class Prepared {
 public:
  Prepared(Handle& handle, std::string query, StatementPtr statement, bool keep, bool reused)
      : handle_(&handle), query_(std::move(query)), statement_(std::move(statement)), keep_(keep),
        reused_(reused) {}
  Prepared(Prepared&&) = default;
  Prepared& operator=(Prepared&&) = delete;
  ~Prepared() {
    if (!statement_ || !keep_) return;
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    auto& kept = handle_->kept;
    if (kept.size() >= kKeptStatements) kept.erase(kept.begin());
    kept.emplace_back(std::move(query_), std::move(statement_));
  }

  sqlite3_stmt* get() const { return statement_.get(); }
  // Taken from the kept statements rather than prepared for this run.
  bool reused() const { return reused_; }
  // Finalized now, never kept.
  void discard() { statement_.reset(); }

 private:
  Handle* handle_;
  std::string query_;
  StatementPtr statement_;
  bool keep_;
  bool reused_;
};

// The kept statement of `query` with its text, taken out of the kept ones; none when none is
// kept. The text goes back with it when its run ends, not copied again.
std::optional<std::pair<std::string, StatementPtr>> take_kept(Handle& handle, std::string_view query) {
  auto& kept = handle.kept;
  auto found = std::find_if(kept.rbegin(), kept.rend(), [&](const auto& entry) { return entry.first == query; });
  if (found == kept.rend()) return std::nullopt;
  std::pair<std::string, StatementPtr> entry = std::move(*found);
  kept.erase(std::next(found).base());
  return entry;
}

// Prepares the one statement of `query` as a page's statement (or takes it from the kept ones,
// unless `fresh`). Fails with SQLite's message, "the query holds no statement", or the
// one-statement text when anything but blanks follows the first statement.
Result<Prepared> prepare_one(Handle& handle, const std::string& query, bool fresh = false) {
  if (!fresh) {
    if (auto kept = take_kept(handle, query)) {
      return Prepared(handle, std::move(kept->first), std::move(kept->second), true, true);
    }
  }
  if (query.size() > static_cast<std::size_t>(INT_MAX)) return fail("the query is too long");
  sqlite3* db = handle.db.get();
  struct Screening {
    bool& flag;
    explicit Screening(bool& f) : flag(f) { flag = true; }
    ~Screening() { flag = false; }
  } screening(handle.screening);
  handle.plain = true;
  handle.rows_touched = false;
  const char* end = query.data() + query.size();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, query.data(), static_cast<int>(query.size()), &raw, &tail) !=
      SQLITE_OK) {
    return sqlite_failure(db);
  }
  StatementPtr statement(raw);
  if (!statement) return fail("the query holds no statement");
  const bool plain = handle.plain && handle.rows_touched;
  if (!nothing_but_blanks(db, tail, end)) return fail(kOneStatementOnly);
  // A statement that may change the schema leaves the kept ones to be prepared again anyway.
  if (!plain) handle.kept.clear();
  return Prepared(handle, query, std::move(statement), plain, false);
}

Result<Unit> bind_value(sqlite3_stmt* statement, int index, const Json& value) {
  int rc = SQLITE_OK;
  switch (value.type()) {
    case Json::value_t::null:
      rc = sqlite3_bind_null(statement, index);
      break;
    case Json::value_t::boolean:
      rc = sqlite3_bind_int(statement, index, value.get<bool>() ? 1 : 0);
      break;
    case Json::value_t::number_integer:
      rc = sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned: {
      const auto n = value.get<std::uint64_t>();
      rc = n <= static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max())
               ? sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(n))
               : sqlite3_bind_double(statement, index, static_cast<double>(n));
      break;
    }
    case Json::value_t::number_float:
      rc = sqlite3_bind_double(statement, index, value.get<double>());
      break;
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
    default:
      return fail("value " + std::to_string(index) +
                  " cannot be bound: only numbers, texts, booleans and null can");
  }
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return Unit{};
}

// Binds `values` to the statement's placeholders in order; their counts must agree.
Result<Unit> bind_all(sqlite3_stmt* statement, const Json& values) {
  if (!values.is_array()) return fail("the values must be a list");
  const int wanted = sqlite3_bind_parameter_count(statement);
  if (values.size() != static_cast<std::size_t>(wanted)) {
    return fail("the statement takes " + std::to_string(wanted) + " values but " +
                std::to_string(values.size()) + " were given");
  }
  for (int i = 0; i < wanted; ++i) {
    auto bound = bind_value(statement, i + 1, values[static_cast<std::size_t>(i)]);
    if (!bound) return bound;
  }
  return Unit{};
}

Json column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      // Kept as bytes (one each) and written out as an array of numbers only in the answer's text:
      // a list of JSON numbers would take some forty times the blob's size.
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return Json::binary(Json::binary_t::container_type(bytes, bytes + size));
    }
    default:
      return nullptr;
  }
}

Json current_row(sqlite3_stmt* statement) {
  Json row = Json::object();
  const int columns = sqlite3_column_count(statement);
  for (int i = 0; i < columns; ++i)
    row[sqlite3_column_name(statement, i)] = column_value(statement, i);
  return row;
}

// Steps the statement to its end; its rows go to `rows` when given.
Result<Unit> step_to_end(sqlite3* db, sqlite3_stmt* statement, Json* rows) {
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return Unit{};
    if (rc != SQLITE_ROW) return sqlite_failure(db);
    if (rows) rows->push_back(current_row(statement));
  }
}

Result<Prepared> prepare_bound(Handle& handle, const SqlStatement& statement, bool fresh = false) {
  auto prepared = prepare_one(handle, statement.query, fresh);
  if (!prepared) return prepared;
  auto bound = bind_all(prepared->get(), statement.values);
  if (bound) return prepared;
  if (!prepared->reused()) return fail(bound.error());
  // A kept statement fails as a fresh one would: first on what preparing it finds now (a table
  // gone since it was kept), then on its values.
  prepared->discard();
  return prepare_bound(handle, statement, true);
}

Result<Json> execute_on(Handle& handle, const SqlStatement& statement) {
  sqlite3* db = handle.db.get();
  auto prepared = prepare_bound(handle, statement);
  if (!prepared) return fail(prepared.error());
  const sqlite3_int64 changes_before = sqlite3_total_changes64(db);
  auto done = step_to_end(db, prepared->get(), nullptr);
  if (!done) return fail(done.error());
  // sqlite3_changes64 keeps the count of the last write, so a PRAGMA or a DDL statement must not
  // report it as its own.
  const bool wrote =
      !sqlite3_stmt_readonly(prepared->get()) && sqlite3_total_changes64(db) != changes_before;
  return Json{{"rowsAffected", wrote ? sqlite3_changes64(db) : 0},
              {"lastInsertId", wrote ? Json(sqlite3_last_insert_rowid(db)) : Json(nullptr)}};
}

int stop_check(void* data) {
  auto* handle = static_cast<Handle*>(data);
  if (!handle->armed) return 0;
  if (handle->gone.stop_requested()) {
    handle->stopped = StopReason::gone;
    return 1;
  }
  if (Clock::now() >= handle->deadline) {
    handle->stopped = StopReason::time;
    return 1;
  }
  return 0;
}

}  // namespace

class SqlConnection::Turn {
 public:
  Turn(SqlConnection& connection, std::stop_token gone) : connection_(connection) {
    while (!gone.stop_requested()) {
      if (!connection.mutex_.try_lock_for(kLockWaitSlice)) continue;
      Handle& handle = *connection.handle_;
      handle.gone = std::move(gone);
      handle.deadline = Clock::now() + handle.time_limit;
      handle.stopped = StopReason::none;
      handle.refusal.clear();
      handle.armed = true;
      locked_ = true;
      return;
    }
  }
  ~Turn() {
    if (!locked_) return;
    disarm();
    connection_.handle_->gone = {};
    connection_.mutex_.unlock();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

  bool has_lock() const { return locked_; }
  Handle& handle() const { return *connection_.handle_; }
  sqlite3* db() const { return connection_.handle_->db.get(); }
  // Our own statements (commit, rollback) run to their end.
  void disarm() { connection_.handle_->armed = false; }
  // `result`, with the reason of a stop in place of SQLite's "interrupted".
  Result<Json> finish(Result<Json> result) const {
    const Handle& handle = *connection_.handle_;
    if (result) return result;
    if (!handle.refusal.empty()) return fail(handle.refusal);
    if (handle.stopped == StopReason::none) return result;
    if (handle.stopped == StopReason::gone) return fail("the statement was stopped: its caller is gone");
    return fail("the statement was stopped: it ran longer than " + limit_text(handle.time_limit));
  }

 private:
  SqlConnection& connection_;
  bool locked_ = false;
};

SqlConnection::SqlConnection(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

SqlConnection::~SqlConnection() = default;

Result<std::shared_ptr<SqlConnection>> SqlConnection::open(const std::filesystem::path& path,
                                                           std::chrono::milliseconds time_limit) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  if (!existed) {
    // SQLite would create it readable by everyone; its log files take the file's own mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(
      path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
  DatabasePtr db(raw);
  if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // No statement may damage the file's own structure (writable_schema, journal_mode=OFF, ...).
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Reading the schema proves the file is a database now rather than at the first statement.
  for (const char* setting : {"PRAGMA foreign_keys = ON", "SELECT count(*) FROM sqlite_schema"}) {
    auto done = run_fixed(db.get(), setting);
    if (!done) return fail(done.error());
  }
  if (!existed) {
    auto done = run_fixed(db.get(), "PRAGMA journal_mode = WAL");
    if (!done) return fail(done.error());
  }
  auto handle = std::make_unique<Handle>();
  handle->db = std::move(db);
  handle->folder = std::filesystem::weakly_canonical(std::filesystem::absolute(path).parent_path(), ec);
  handle->time_limit = time_limit;
  sqlite3_stmt* busy_timeout = nullptr;
  if (sqlite3_prepare_v2(handle->db.get(), "PRAGMA busy_timeout", -1, &busy_timeout, nullptr) == SQLITE_OK) {
    handle->busy_timeout.reset(busy_timeout);
  }
  sqlite3_progress_handler(handle->db.get(), kStopCheckSteps, stop_check, handle.get());
  sqlite3_set_authorizer(handle->db.get(), authorize, handle.get());
  return std::make_shared<SqlConnection>(std::move(handle));
}

Result<Json> SqlConnection::execute(const SqlStatement& statement, std::stop_token gone) {
  Turn turn(*this, std::move(gone));
  if (!turn.has_lock()) return fail("the caller is gone");
  return turn.finish(execute_on(turn.handle(), statement));
}

namespace {

Result<Json> select_on(Handle& handle, const SqlStatement& statement) {
  auto prepared = prepare_bound(handle, statement);
  if (!prepared) return fail(prepared.error());
  Json rows = Json::array();
  auto done = step_to_end(handle.db.get(), prepared->get(), &rows);
  if (!done) return fail(done.error());
  return rows;
}

}  // namespace

Result<Json> SqlConnection::select(const SqlStatement& statement, std::stop_token gone) {
  Turn turn(*this, std::move(gone));
  if (!turn.has_lock()) return fail("the caller is gone");
  return turn.finish(select_on(turn.handle(), statement));
}

namespace {

// The rows of a kept statement that only reads, when it succeeds; nothing otherwise. Only a kept
// one: preparing a statement cannot be stopped part-way, and a long text may take a while.
std::optional<Json> rows_of_read(Handle& handle, std::string_view query, const Json& values) {
  auto kept = take_kept(handle, query);
  if (!kept) return std::nullopt;
  Prepared prepared(handle, std::move(kept->first), std::move(kept->second), true, true);
  if (!sqlite3_stmt_readonly(prepared.get()) || !bind_all(prepared.get(), values)) {
    return std::nullopt;
  }
  Json rows = Json::array();
  if (!step_to_end(handle.db.get(), prepared.get(), &rows)) return std::nullopt;
  return rows;
}

// The connection's wait for other connections' locks, in milliseconds; none when unknown.
std::optional<int> busy_timeout_of(Handle& handle) {
  sqlite3_stmt* query = handle.busy_timeout.get();
  if (query == nullptr) return std::nullopt;
  std::optional<int> ms;
  if (sqlite3_step(query) == SQLITE_ROW) ms = sqlite3_column_int(query, 0);
  sqlite3_reset(query);
  return ms;
}

}  // namespace

std::optional<Json> SqlConnection::select_at_once(std::string_view query, const Json& values,
                                                  std::chrono::microseconds budget) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  Handle& handle = *handle_;
  const std::size_t key = std::hash<std::string_view>{}(query);
  if (std::find(handle.slow.begin(), handle.slow.end(), key) != handle.slow.end()) return std::nullopt;
  const std::optional<int> busy_ms = busy_timeout_of(handle);
  if (!busy_ms) return std::nullopt;
  handle.deadline = Clock::now() + budget;
  handle.stopped = StopReason::none;
  handle.refusal.clear();
  // Another connection's lock is waited for on a worker, never here.
  struct Armed {
    Handle& handle;
    int busy_ms;
    Armed(Handle& h, int ms) : handle(h), busy_ms(ms) {
      handle.armed = true;
      sqlite3_busy_timeout(handle.db.get(), 0);
    }
    ~Armed() {
      handle.armed = false;
      sqlite3_busy_timeout(handle.db.get(), busy_ms);
    }
  } armed(handle, *busy_ms);
  std::optional<Json> rows = rows_of_read(handle, query, values);
  if (handle.stopped == StopReason::time) {
    if (handle.slow.size() >= kSlowRemembered) handle.slow.erase(handle.slow.begin());
    handle.slow.push_back(key);
  }
  return rows;
}

Result<Json> SqlConnection::batch(const std::vector<SqlStatement>& statements,
                                  std::stop_token gone) {
  Turn turn(*this, std::move(gone));
  if (!turn.has_lock()) return fail("the caller is gone");
  sqlite3* db = turn.db();
  Json results = Json::array();
  if (statements.empty()) return results;
  // IMMEDIATE takes the write lock up front (waiting up to the busy timeout), so the batch cannot
  // fail half-way for want of it.
  auto begun = run_fixed(db, "BEGIN IMMEDIATE");
  if (!begun) return fail(begun.error());
  for (const auto& statement : statements) {
    auto result = statement.rows ? select_on(turn.handle(), statement) : execute_on(turn.handle(), statement);
    if (result && statement.must_change && !statement.rows && result->value("rowsAffected", 0) == 0) {
      result = fail(kGuardChangedNothing);
    }
    if (!result) {
      Result<Json> first_error = turn.finish(fail(result.error()));
      turn.disarm();
      if (!sqlite3_get_autocommit(db)) (void)run_fixed(db, "ROLLBACK");
      return first_error;
    }
    results.push_back(std::move(*result));
  }
  turn.disarm();
  auto committed = run_fixed(db, "COMMIT");
  if (!committed) {
    std::string error = committed.error();
    if (!sqlite3_get_autocommit(db)) (void)run_fixed(db, "ROLLBACK");
    return fail(std::move(error));
  }
  return results;
}

}  // namespace zelvora::shell
