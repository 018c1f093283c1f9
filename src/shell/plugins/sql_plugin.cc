// The SQL plugin: the registry of open databases and the decoding of the page's arguments.
//
// Threads: calls arrive on the shell's workers. The registry's lock is held only to find, add or
// drop a connection (a load waits there for the early open it takes); statements run under the
// connection's own lock, so a close while a statement runs lets that statement finish on the
// connection it already holds.
#include "shell/plugins/sql_plugin.hh"

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/args.hh"
#include "shell/plugins/sql_connection.hh"

namespace zelvora::shell {

namespace {

constexpr std::string_view kScheme = "sqlite:";

// The file behind "sqlite:NAME": NAME inside the data folder. Absolute names and ".." are
// refused so that no caller reaches a file outside that folder.
Result<std::filesystem::path> database_file(const std::filesystem::path& data_dir,
                                            const std::string& url) {
  if (!url.starts_with(kScheme)) {
    return fail("unsupported database address " + url + ": it must begin with sqlite:");
  }
  const std::filesystem::path name(url.substr(kScheme.size()));
  bool inside = !name.empty() && name.is_relative() && name.has_filename();
  for (const auto& part : name) inside = inside && part != "..";
  if (!inside) return fail("the database " + url + " must name a file inside the data folder");
  return std::filesystem::absolute(data_dir) / name;
}

// `values` of a statement: a list, or an empty one when missing or null.
Json values_of(const Json& object, const std::string& command) {
  if (!object.is_object()) return Json::array();
  auto it = object.find("values");
  if (it == object.end() || it->is_null()) return Json::array();
  if (!it->is_array()) {
    throw DecodeError("invalid args `values` for command `" + command +
                      "`: invalid type, expected a sequence");
  }
  return *it;
}

SqlStatement statement_of(const Json& args, const std::string& command) {
  return SqlStatement{ArgReader(args, command).text("query"), values_of(args, command)};
}

// An optional boolean of a batch's statement; false when missing or null.
bool flag_of(const Json& entry, const char* key) {
  if (!entry.is_object()) return false;
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return false;
  if (!it->is_boolean()) {
    throw DecodeError(std::string("invalid args `") + key +
                      "` for command `batch`: invalid type, expected a boolean");
  }
  return it->get<bool>();
}

// A batch's statement: `rows: true` asks for its rows in place of its counts; `mustChange: true`
// fails the batch when the statement changes no row.
SqlStatement batch_statement_of(const Json& entry) {
  SqlStatement statement = statement_of(entry, "batch");
  statement.rows = flag_of(entry, "rows");
  statement.must_change = flag_of(entry, "mustChange");
  return statement;
}

std::vector<SqlStatement> statements_of(const Json& args) {
  auto it = args.is_object() ? args.find("statements") : args.end();
  if (!args.is_object() || it == args.end()) {
    throw DecodeError(
        "invalid args `statements` for command `batch`: command batch missing "
        "required key statements");
  }
  if (!it->is_array()) {
    throw DecodeError(
        "invalid args `statements` for command `batch`: invalid type, expected a "
        "sequence");
  }
  std::vector<SqlStatement> list;
  list.reserve(it->size());
  for (const Json& entry : *it) list.push_back(batch_statement_of(entry));
  return list;
}

using Connection = std::shared_ptr<SqlConnection>;

class SqlPlugin final : public Plugin {
 public:
  SqlPlugin(std::filesystem::path data_dir, SqlLimits limits, std::string early_url)
      : data_dir_(std::move(data_dir)), limits_(limits), early_url_(std::move(early_url)) {}

  std::string_view name() const override { return "sql"; }

  void start_early() override {
    std::lock_guard lock(mutex_);
    if (early_url_.empty() || early_started_) return;
    early_started_ = true;
    early_ = std::async(std::launch::async, [this] { return open_file(early_url_); });
  }

  std::optional<Json> answer_at_once(std::string_view command, const Json& args,
                                     const Caller&) override {
    // Read in place, not copied; anything but what select() takes without a complaint is left
    // to it.
    if (command != "select" || !args.is_object()) return std::nullopt;
    const auto db = args.find("db");
    const auto query = args.find("query");
    const auto values = args.find("values");
    if (db == args.end() || !db->is_string() || query == args.end() || !query->is_string()) {
      return std::nullopt;
    }
    static const Json kNoValues = Json::array();
    const bool no_values = values == args.end() || values->is_null();
    if (!no_values && !values->is_array()) return std::nullopt;
    Connection open = open_connection(db->get_ref<const std::string&>());
    if (!open) return std::nullopt;
    return open->select_at_once(query->get_ref<const std::string&>(), no_values ? kNoValues : *values,
                                limits_.at_once);
  }

  std::optional<Result<Json>> call(std::string_view command, const Json& args,
                                   const Caller& caller) override {
    try {
      if (command == "load") return load(ArgReader(args, "load").text("db"));
      if (command == "execute") {
        return with_database(args, "execute", &SqlConnection::execute, caller.gone);
      }
      if (command == "select") {
        return with_database(args, "select", &SqlConnection::select, caller.gone);
      }
      if (command == "batch") return batch(args, caller.gone);
      if (command == "close") return close(ArgReader(args, "close").optional_text("db"));
      return std::nullopt;
    } catch (const DecodeError& e) {
      return Result<Json>(fail(e.what()));
    }
  }

 private:
  Result<Connection> open_file(const std::string& url) const {
    auto file = database_file(data_dir_, url);
    if (!file) return fail(file.error());
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec)
      return fail("cannot create the folder " + file->parent_path().string() + ": " + ec.message());
    return SqlConnection::open(*file, limits_.statement_time);
  }

  // The early open's connection for `url`, once; nothing when it was for another address, is
  // gone, or failed. Called under the registry's lock.
  std::optional<Connection> take_early(const std::string& url) {
    if (!early_.valid() || url != early_url_) return std::nullopt;
    auto opened = early_.get();
    if (!opened) return std::nullopt;
    return std::move(*opened);
  }

  Result<Json> load(const std::string& url) {
    auto file = database_file(data_dir_, url);
    if (!file) return fail(file.error());
    std::lock_guard lock(mutex_);
    if (open_.contains(url)) return Json(url);
    auto connection = take_early(url);
    if (!connection) {
      auto opened = open_file(url);
      if (!opened) return fail(opened.error());
      connection = std::move(*opened);
    }
    open_.emplace(url, std::move(*connection));
    return Json(url);
  }

  // The open connection of `url`, or null.
  Connection open_connection(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(url);
    return it == open_.end() ? nullptr : it->second;
  }

  Result<std::shared_ptr<SqlConnection>> connection(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(url);
    if (it == open_.end()) return fail("database is closed: " + url);
    return it->second;
  }

  Result<Json> with_database(const Json& args, const std::string& command,
                             Result<Json> (SqlConnection::*run)(const SqlStatement&, std::stop_token),
                             std::stop_token gone) {
    auto url = ArgReader(args, command).text("db");
    auto statement = statement_of(args, command);
    auto db = connection(url);
    if (!db) return fail(db.error());
    return ((**db).*run)(statement, std::move(gone));
  }

  Result<Json> batch(const Json& args, std::stop_token gone) {
    auto url = ArgReader(args, "batch").text("db");
    auto statements = statements_of(args);
    auto db = connection(url);
    if (!db) return fail(db.error());
    return (*db)->batch(statements, std::move(gone));
  }

  Result<Json> close(const std::optional<std::string>& url) {
    std::lock_guard lock(mutex_);
    // A database closed before the page loaded it is opened afresh by its next load.
    if (early_.valid() && (!url || *url == early_url_)) {
      early_.wait();
      early_ = {};
    }
    if (url) {
      open_.erase(*url);
    } else {
      open_.clear();
    }
    return Json(nullptr);
  }

  const std::filesystem::path data_dir_;
  const SqlLimits limits_;
  std::mutex mutex_;
  std::map<std::string, Connection> open_;
  const std::string early_url_;
  bool early_started_ = false;
  // Declared last: its destruction waits for an early open still running.
  std::future<Result<Connection>> early_;
};

}  // namespace

std::unique_ptr<Plugin> make_sql_plugin(const AppHandle& app, SqlLimits limits,
                                        std::string early_database) {
  return std::make_unique<SqlPlugin>(app.data_dir, limits, std::move(early_database));
}

}  // namespace zelvora::shell
