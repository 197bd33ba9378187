// The database set: SQLite files below $APPDATA/databases, opened when the page asks.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "args.hpp"
#include "command_sets.hpp"
#include "real_path_scope.hpp"
#include "task_pool.hpp"

namespace tamorlink {

namespace {

constexpr std::string_view kUrlPrefix = "sqlite:";

std::string not_loaded_text(const std::string& key) { return "database " + key + " not loaded"; }

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail_from(sqlite3* db) {
  throw DatabaseError("error returned from database: (code: " + std::to_string(sqlite3_extended_errcode(db)) + ") " +
                      sqlite3_errmsg(db));
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// "$1" → 1; 0 when the name is not "$" and a number.
std::size_t dollar_position(const char* name) {
  const std::string_view text(name);
  if (text.size() < 2 || text.front() != '$') return 0;
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return n;
}

void bind_value(sqlite3* db, sqlite3_stmt* statement, int index, const ArgValue& value) {
  int rc = SQLITE_OK;
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      rc = sqlite3_bind_null(statement, index);
      break;
    case json::value_t::boolean:
      rc = sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
      break;
    case json::value_t::number_integer:
      rc = sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
      break;
    case json::value_t::number_unsigned: {
      const auto n = value.get<std::uint64_t>();
      rc = n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(n))
               : sqlite3_bind_double(statement, index, static_cast<double>(n));
      break;
    }
    case json::value_t::number_float:
      rc = sqlite3_bind_double(statement, index, value.get<double>());
      break;
    case json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case json::value_t::array:
    case json::value_t::object:
    case json::value_t::binary: {
      const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
      rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
  }
  if (rc != SQLITE_OK) fail_from(db);
}

// "$n" takes the n-th value wherever it stands (SQLite numbers named parameters by first
// appearance); "?" and "?n" take the value of their own index.
void bind_values(sqlite3* db, sqlite3_stmt* statement, const ArgValue& values) {
  const int count = sqlite3_bind_parameter_count(statement);
  for (int index = 1; index <= count; ++index) {
    const char* name = sqlite3_bind_parameter_name(statement, index);
    std::size_t position = static_cast<std::size_t>(index);
    if (name != nullptr && name[0] != '?') {
      position = dollar_position(name);
      if (position == 0)
        throw DatabaseError(std::string("unsupported parameter ") + name + ": bind values with $1, $2, … or ?");
    }
    if (position > values.size()) {
      const std::string shown = name != nullptr ? name : "?" + std::to_string(index);
      throw DatabaseError("no value for parameter " + shown + ": " + std::to_string(values.size()) +
                          " values given");
    }
    bind_value(db, statement, index, values[position - 1]);
  }
}

ordered_json column_value(sqlite3_stmt* statement, int column) {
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
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      ordered_json list = ordered_json::array();
      for (int i = 0; i < size; ++i) list.push_back(bytes[i]);
      return list;
    }
    default:
      return nullptr;
  }
}

ordered_json row_object(sqlite3_stmt* statement) {
  ordered_json row = ordered_json::object();
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    if (name == nullptr) throw DatabaseError("out of memory");
    row[name] = column_value(statement, column);
  }
  return row;
}

// Runs the statements of the text in order, each with the values bound; rows go to on_row.
// Answers the rows the statements changed themselves (not those of triggers).
std::int64_t run_statements(sqlite3* db, const std::string& query, const ArgValue& values,
                            const std::function<void(sqlite3_stmt*)>& on_row) {
  // SQLite stops reading at a NUL, which would drop the rest of the text without a word.
  if (query.find('\0') != std::string::npos) throw DatabaseError("the query holds a NUL character");
  const char* tail = query.c_str();
  const char* const end = tail + query.size();
  std::int64_t affected = 0;
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &raw, &next) != SQLITE_OK) fail_from(db);
    Statement statement(raw);
    tail = next;
    if (!statement) continue;  // only blanks or a comment were left
    bind_values(db, statement.get(), values);
    const auto total_before = sqlite3_total_changes64(db);
    for (;;) {
      const int rc = sqlite3_step(statement.get());
      if (rc == SQLITE_ROW) {
        if (on_row) on_row(statement.get());
        continue;
      }
      if (rc == SQLITE_DONE) break;
      fail_from(db);
    }
    // sqlite3_changes keeps the count of the last change statement, so only a statement that
    // changed something may add it.
    if (!sqlite3_stmt_readonly(statement.get()) && sqlite3_total_changes64(db) != total_before)
      affected += sqlite3_changes64(db);
  }
  return affected;
}

// One open database. Its calls run one after another on the databases' own pool, in the order
// they came, so a busy database holds one of those workers and never the shared pool's.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Job = std::function<void(sqlite3* db)>;  // db is nullptr once closed

  explicit Connection(sqlite3* db) : db_(db) {
    // sqlite3_interrupt is lost on a statement that has not started yet; the progress handler
    // catches the call in flight whenever its statement gets going.
    if (db_ != nullptr) sqlite3_progress_handler(db_, kProgressSteps, &Connection::on_progress, this);
  }
  ~Connection() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }

  // Ends the oldest call not yet answered (the one running now, or the next to run) with
  // SQLITE_INTERRUPT; the calls queued behind it still run. Safe from any thread.
  void interrupt() { interrupt_from(done_.load() + 1); }
  // Ends every call, running or still queued: for the end of the program.
  void interrupt_all() { interrupt_from(kEverything); }
  // Called from a job: the connection is closed for good.
  void close_now() {
    std::lock_guard lock(handle_mutex_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void post(TaskPool& pool, Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back({++posted_, std::move(job)});
      if (running_) return;
      running_ = true;
    }
    pool.spawn([self = shared_from_this()] { self->drain(); });
  }

 private:
  void drain() {
    for (;;) {
      Queued next;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) {
          running_ = false;
          return;
        }
        next = std::move(jobs_.front());
        jobs_.pop_front();
      }
      current_.store(next.seq);
      next.job(db_);  // only drain touches db_ besides interrupt and close_now
      done_.store(next.seq);
    }
  }

  static constexpr int kProgressSteps = 1000;
  static constexpr std::uint64_t kEverything = std::numeric_limits<std::uint64_t>::max();

  static int on_progress(void* self) {
    const auto* c = static_cast<const Connection*>(self);
    const std::uint64_t from = c->interrupt_from_.load();
    return from != 0 && (from == kEverything || c->current_.load() == from) ? 1 : 0;
  }

  void interrupt_from(std::uint64_t from) {
    interrupt_from_.store(from);
    std::lock_guard lock(handle_mutex_);
    if (db_ != nullptr) sqlite3_interrupt(db_);
  }

  struct Queued {
    std::uint64_t seq = 0;
    Job job;
  };
  std::mutex mutex_;  // the queue
  std::deque<Queued> jobs_;
  bool running_ = false;
  std::uint64_t posted_ = 0;                 // under mutex_
  std::atomic<std::uint64_t> current_{0};    // the call running now
  std::atomic<std::uint64_t> done_{0};       // every call up to this one has ended
  std::atomic<std::uint64_t> interrupt_from_{0};  // 0: none
  std::mutex handle_mutex_;  // db_ against interrupt while it closes
  sqlite3* db_ = nullptr;
};

struct Databases {
  // Statements may run for as long as the page likes: they get threads of their own.
  TaskPool pool{std::max(4u, std::thread::hardware_concurrency())};
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Connection>> open;

  // The pool joins its workers next: a query that never ends must not hold the program.
  ~Databases() {
    for (auto& [key, connection] : open) connection->interrupt_all();
  }

  std::shared_ptr<Connection> find(const std::string& key) {
    std::lock_guard lock(mutex);
    const auto it = open.find(key);
    return it == open.end() ? nullptr : it->second;
  }
};

std::shared_ptr<Connection> open_database(const std::string& key, const AppFolders& folders) {
  std::string path = key.substr(kUrlPrefix.size());
  if (path.starts_with("//")) path.erase(0, 2);  // "sqlite:///abs/file" names the same file
  const ScopedPath scoped = check_real_path_scope({"$APPDATA/databases/**"}, folders, path);
  if (scoped.refusal) throw DatabaseError(*scoped.refusal);

  const auto folder = std::filesystem::path(scoped.real_path).parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    throw DatabaseError("unable to open database file " + path + ": the folder " + folder.string() +
                        " does not exist");

  sqlite3* db = nullptr;
  // NOFOLLOW: the file was checked as the real path; a link put there since is not followed.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int rc = sqlite3_open_v2(scoped.real_path.c_str(), &db, flags, nullptr);
  auto connection = std::make_shared<Connection>(db);  // owns db even when the opening failed
  if (rc != SQLITE_OK) {
    if (db == nullptr) throw DatabaseError("out of memory");
    fail_from(db);
  }
  sqlite3_extended_result_codes(db, 1);
  // SQL stays inside its own file: no other database attached (ATTACH, VACUUM INTO), no
  // extension loaded, no schema or page edits behind SQLite's back.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Another connection on the same file (another key naming it) waits instead of failing.
  sqlite3_busy_timeout(db, 5000);
  return connection;
}

// Runs work on the database's queue and answers with its value or its failure text.
void on_database(Databases& databases, const std::string& key, Responder respond,
                 std::function<ordered_json(sqlite3*)> work) {
  const auto connection = databases.find(key);
  if (!connection) {
    respond.fail(not_loaded_text(key));
    return;
  }
  connection->post(databases.pool, [key, respond, work = std::move(work)](sqlite3* db) {
    if (db == nullptr) return respond.fail(not_loaded_text(key));
    try {
      respond.ok(work(db));
    } catch (const std::exception& e) {
      respond.fail(e.what());
    }
  });
}

struct Statements {
  std::string key;
  std::string query;
  ArgValue values;
};

Statements statements_args(const InvokeCall& call) {
  const Args args(call.args, call.command);
  Statements s{args.required_string("db"), args.required_string("query"), ArgValue::array()};
  if (const ArgValue* values = args.optional("values")) {
    if (!values->is_array()) args.fail("values", "invalid type: expected a sequence");
    s.values = *values;
  }
  return s;
}

}  // namespace

void register_sql_commands(CommandRouter& router) {
  auto databases = std::make_shared<Databases>();

  router.add("sql", "load", [databases](const InvokeCall& call, CommandContext& ctx, Responder respond) {
    const Args args(call.args, call.command);
    const std::string key = args.required_string("db");
    if (!key.starts_with(kUrlPrefix)) {
      respond.fail("unsupported database " + key + ": only sqlite:<path> databases can be loaded");
      return;
    }
    if (databases->find(key)) {
      respond.ok(key);
      return;
    }
    // Weak: the job must not be what keeps the set, and with it its own pool, alive.
    databases->pool.spawn([weak = std::weak_ptr(databases), key, folders = ctx.app.folders, respond] {
      try {
        auto connection = open_database(key, folders);
        const auto databases = weak.lock();
        if (!databases) return respond.fail(not_loaded_text(key));
        {
          std::lock_guard lock(databases->mutex);
          // A load of the same key that finished first wins; ours closes again.
          databases->open.try_emplace(key, std::move(connection));
        }
        respond.ok(key);
      } catch (const std::exception& e) {
        respond.fail(e.what());
      }
    });
  });

  router.add("sql", "select", [databases](const InvokeCall& call, CommandContext&, Responder respond) {
    auto s = statements_args(call);
    on_database(*databases, s.key, respond, [s](sqlite3* db) {
      ordered_json rows = ordered_json::array();
      run_statements(db, s.query, s.values, [&rows](sqlite3_stmt* statement) { rows.push_back(row_object(statement)); });
      return rows;
    });
  });

  router.add("sql", "execute", [databases](const InvokeCall& call, CommandContext&, Responder respond) {
    auto s = statements_args(call);
    on_database(*databases, s.key, respond, [s](sqlite3* db) {
      const std::int64_t affected = run_statements(db, s.query, s.values, nullptr);
      return ordered_json::array({affected, sqlite3_last_insert_rowid(db)});
    });
  });

  router.add("sql", "close", [databases](const InvokeCall& call, CommandContext&, Responder respond) {
    const Args args(call.args, call.command);
    const auto key = args.optional_string("db");
    std::vector<std::shared_ptr<Connection>> closing;
    {
      std::lock_guard lock(databases->mutex);
      if (key) {
        const auto it = databases->open.find(*key);
        if (it == databases->open.end()) {
          respond.fail(not_loaded_text(*key));
          return;
        }
        closing.push_back(std::move(it->second));
        databases->open.erase(it);
      } else {
        for (auto& [name, connection] : databases->open) closing.push_back(std::move(connection));
        databases->open.clear();
      }
    }
    // Gone from the table at once, so later calls fail; the running statement is interrupted
    // (it answers SQLite's "interrupted"), the calls queued behind it still run, then it closes.
    auto remaining = std::make_shared<std::size_t>(closing.size());
    auto count_mutex = std::make_shared<std::mutex>();
    if (closing.empty()) respond.ok(true);
    for (auto& connection : closing) {
      connection->interrupt();
      connection->post(databases->pool, [connection = std::weak_ptr(connection), remaining, count_mutex, respond](sqlite3*) {
        if (auto c = connection.lock()) c->close_now();
        std::lock_guard lock(*count_mutex);
        if (--*remaining == 0) respond.ok(true);
      });
    }
  });
}

}  // namespace tamorlink
