#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "set_calls.hpp"

namespace tamorlink {
namespace {

using testing_sets::Expect;
using testing_sets::SetsBridge;
using testing_sets::TempTree;
namespace fs = std::filesystem;

class SqlCommands : public ::testing::Test {
 protected:
  SqlCommands() {
    fs::create_directories(app_data / "databases");
    fs::create_directories(tree.root() / "tmp");
  }

  std::string url(const std::string& relative) const { return "sqlite:" + (app_data / relative).string(); }
  void check(const Expect& e) { testing_sets::check(bridge, e); }
  std::string load(const std::string& relative) {
    const auto answer = bridge.call("plugin:sql|load", {{"db", url(relative)}});
    EXPECT_TRUE(answer.result.ok) << answer.result.error;
    return answer.result.value.get<std::string>();
  }
  static Expect select(const std::string& key, const std::string& query, json values, ordered_json rows) {
    return {"plugin:sql|select", {{"db", key}, {"query", query}, {"values", std::move(values)}}, true, std::move(rows), ""};
  }
  static Expect execute(const std::string& key, const std::string& query, json values, ordered_json result) {
    return {"plugin:sql|execute", {{"db", key}, {"query", query}, {"values", std::move(values)}}, true,
            std::move(result), ""};
  }
  static Expect refused(const std::string& command, const std::string& key, const std::string& query, json values,
                        const std::string& error) {
    return {command, {{"db", key}, {"query", query}, {"values", std::move(values)}}, false, nullptr, error};
  }

  TempTree tree{"sql-commands"};
  fs::path app_data = tree.root() / "share" / "de.tamor.TamorLink";
  SetsBridge bridge{testing_sets::folders_in(app_data, tree.root() / "tmp"), register_sql_commands};
};

TEST_F(SqlCommands, BindsValuesAndAnswersTypedRowsInColumnOrder) {
  const std::string db = load("databases/types.db");
  const Expect cases[] = {
      select(db, "SELECT 1 AS i, 2.5 AS r, 'x' AS t, NULL AS n, x'0102ff' AS b, -7 AS neg", json::array(),
             ordered_json::parse(R"([{"i":1,"r":2.5,"t":"x","n":null,"b":[1,2,255],"neg":-7}])")),
      // SQLite reads "$2" as a name: it must still take the second value.
      select(db, "SELECT $2 AS second, $1 AS first, $1 AS again", {10, "b"},
             ordered_json::parse(R"([{"second":"b","first":10,"again":10}])")),
      select(db, "SELECT ? AS a, ? AS b, ?1 AS c", {1, 2}, ordered_json::parse(R"([{"a":1,"b":2,"c":1}])")),
      select(db, "SELECT $1 AS v, typeof($1) AS t", {true}, ordered_json::parse(R"([{"v":1,"t":"integer"}])")),
      select(db, "SELECT $1 AS v, typeof($1) AS t", {false}, ordered_json::parse(R"([{"v":0,"t":"integer"}])")),
      select(db, "SELECT $1 AS v, typeof($1) AS t", {nullptr}, ordered_json::parse(R"([{"v":null,"t":"null"}])")),
      select(db, "SELECT $1 AS v, typeof($1) AS t", {0.5}, ordered_json::parse(R"([{"v":0.5,"t":"real"}])")),
      select(db, "SELECT $1 AS v, typeof($1) AS t", {9007199254740993LL},
             ordered_json::parse(R"([{"v":9007199254740993,"t":"integer"}])")),
      select(db, "SELECT $1 AS v, typeof($1) AS t", {18446744073709551615ULL},
             ordered_json::parse(R"([{"v":1.8446744073709552e19,"t":"real"}])")),
      select(db, "SELECT $1 AS v, length($1) AS n", {"Zürich"}, ordered_json::parse(R"([{"v":"Zürich","n":6}])")),
      select(db, "SELECT $1 AS list, $2 AS map", {json::array({1, "a"}), json{{"k", 1}}},
             ordered_json::parse(R"([{"list":"[1,\"a\"]","map":"{\"k\":1}"}])")),
      select(db, "SELECT 1 AS a; SELECT 2 AS a UNION ALL SELECT 3", json::array(),
             ordered_json::parse(R"([{"a":1},{"a":2},{"a":3}])")),
      select(db, "  -- nothing to run\n", json::array(), ordered_json::array()),
      select(db, "PRAGMA user_version", json::array(), ordered_json::parse(R"([{"user_version":0}])")),
      refused("plugin:sql|select", db, "SELECT * FROM nope", json::array(),
              "error returned from database: (code: 1) no such table: nope"),
      refused("plugin:sql|select", db, "SELEC 1", json::array(),
              "error returned from database: (code: 1) near \"SELEC\": syntax error"),
      refused("plugin:sql|select", db, "SELECT $1, $3", {1, 2}, "no value for parameter $3: 2 values given"),
      refused("plugin:sql|select", db, "SELECT :name", {1},
              "unsupported parameter :name: bind values with $1, $2, … or ?"),
      refused("plugin:sql|select", db, std::string("SELECT 1;\0DROP TABLE x", 22), json::array(),
              "the query holds a NUL character"),
      {"plugin:sql|select", {{"db", db}, {"values", json::array()}}, false, nullptr,
       "invalid args `query` for command `plugin:sql|select`: command plugin:sql|select missing required key query"},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(SqlCommands, ExecuteRunsStatementsInOrderAndCountsChanges) {
  const std::string db = load("databases/exec.db");
  // One script: each step sees what the steps before it left.
  const Expect steps[] = {
      execute(db,
              "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
              "INSERT INTO t(name) VALUES ($1); INSERT INTO t(name) VALUES ($2);",
              {"a", "b"}, {2, 2}),
      execute(db, "UPDATE t SET name = name || '!'", json::array(), {2, 2}),
      // A trigger body holds semicolons of its own; schema statements change no rows.
      execute(db,
              "CREATE TABLE log(name TEXT);"
              "CREATE TRIGGER t_gone AFTER DELETE ON t BEGIN INSERT INTO log VALUES (OLD.name); "
              "INSERT INTO log VALUES ('done'); END;"
              "PRAGMA user_version = 1;",
              json::array(), {0, 2}),
      execute(db, "UPDATE t SET name = 'x' WHERE id = 99", json::array(), {0, 2}),
      refused("plugin:sql|execute", db, "INSERT INTO t(name) VALUES ($1)", {"a!"},
              "error returned from database: (code: 2067) UNIQUE constraint failed: t.name"),
      // The rows the trigger writes are not the statement's own.
      execute(db, "DELETE FROM t WHERE id = $1", {1}, {1, 2}),
      select(db, "SELECT name FROM log", json::array(), ordered_json::parse(R"([{"name":"a!"},{"name":"done"}])")),
      select(db, "PRAGMA user_version", json::array(), ordered_json::parse(R"([{"user_version":1}])")),
      // The statements before a failing one stay done; those after it do not run.
      refused("plugin:sql|execute", db,
              "INSERT INTO t(name) VALUES ('c'); INSERT INTO nope VALUES (1); INSERT INTO t(name) VALUES ('d')",
              json::array(), "error returned from database: (code: 1) no such table: nope"),
      select(db, "SELECT id, name FROM t ORDER BY id", json::array(),
             ordered_json::parse(R"([{"id":2,"name":"b!"},{"id":3,"name":"c"}])")),
  };
  for (const auto& c : steps) check(c);
}

TEST_F(SqlCommands, CallsOfOneDatabaseRunInCallOrderOffTheMainThread) {
  const std::string db = load("databases/order.db");
  check(execute(db, "CREATE TABLE n(v INTEGER)", json::array(), {0, 0}));
  std::vector<fakes::PendingAnswer> pending(41);
  for (int i = 0; i < 40; ++i) {
    bridge.router.invoke({"plugin:sql|execute",
                          {{"db", db}, {"query", "INSERT INTO n(v) VALUES ($1)"}, {"values", {i}}},
                          fakes::main_origin()},
                         pending[i].responder());
  }
  bridge.router.invoke({"plugin:sql|select",
                        {{"db", db}, {"query", "SELECT count(*) AS c, group_concat(v) AS vs FROM n"}, {"values", json::array()}},
                        fakes::main_origin()},
                       pending[40].responder());
  std::string all;
  for (int i = 0; i < 40; ++i) {
    const auto answer = pending[i].get();
    ASSERT_TRUE(answer.result.ok) << answer.result.error;
    EXPECT_EQ(answer.result.value.dump(), ordered_json::array({1, i + 1}).dump());
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    all += (i ? "," : "") + std::to_string(i);
  }
  const auto last = pending[40].get();
  EXPECT_EQ(last.result.value.dump(), (ordered_json::array({{{"c", 40}, {"vs", all}}})).dump());
}

TEST_F(SqlCommands, LoadsOnlyFilesBelowTheDatabasesFolder) {
  const fs::path outside = tree.root() / "outside";
  fs::create_directories(outside);
  fs::create_symlink(outside, app_data / "databases" / "escape-dir");
  fs::create_symlink(outside / "victim.db", app_data / "databases" / "escape.db");  // dangling
  tree.write("outside/existing.db", "");
  fs::create_symlink(outside / "existing.db", app_data / "databases" / "existing.db");
  fs::create_symlink(outside / "gone", app_data / "databases" / "gone-dir");
  const std::string base = app_data.string();
  const auto forbidden = [&](const std::string& db) {
    return Expect{"plugin:sql|load", {{"db", db}}, false, nullptr, "forbidden path: " + db.substr(7)};
  };
  const Expect cases[] = {
      {"plugin:sql|load", {{"db", url("databases/a.db")}}, true, url("databases/a.db"), ""},
      {"plugin:sql|load", {{"db", url("databases/a.db")}}, true, url("databases/a.db"), ""},  // already open
      forbidden(url("a.db")),
      forbidden(url("databases")),
      forbidden(url("databases/../a.db")),
      forbidden(url("databases/escape-dir/x.db")),
      forbidden(url("databases/escape.db")),
      forbidden(url("databases/existing.db")),
      forbidden(url("databases/gone-dir/x.db")),
      forbidden("sqlite:databases/a.db"),
      forbidden("sqlite::memory:"),
      forbidden("sqlite:" + (outside / "x.db").string()),
      {"plugin:sql|load", {{"db", url("databases/missing/x.db")}}, false, nullptr,
       "unable to open database file " + base + "/databases/missing/x.db: the folder " + base +
           "/databases/missing does not exist"},
      {"plugin:sql|load", {{"db", "postgres://db/x"}}, false, nullptr,
       "unsupported database postgres://db/x: only sqlite:<path> databases can be loaded"},
      {"plugin:sql|load", json::object(), false, nullptr,
       "invalid args `db` for command `plugin:sql|load`: command plugin:sql|load missing required key db"},
  };
  for (const auto& c : cases) check(c);
  EXPECT_TRUE(fs::is_regular_file(app_data / "databases" / "a.db"));
  EXPECT_FALSE(fs::exists(outside / "victim.db"));
  EXPECT_EQ(fs::file_size(outside / "existing.db"), 0u);
}

TEST_F(SqlCommands, ADataFolderBehindALinkStillWorks) {
  // A home folder moved elsewhere and linked back: the real paths agree, so the load is fine.
  const fs::path linked = tree.root() / "linked-share";
  fs::create_symlink(app_data.parent_path(), linked);
  SetsBridge moved{testing_sets::folders_in(linked / app_data.filename(), tree.root() / "tmp"), register_sql_commands};
  const std::string key = "sqlite:" + (linked / app_data.filename() / "databases" / "m.db").string();
  testing_sets::check(moved, {"plugin:sql|load", {{"db", key}}, true, key, ""});
  EXPECT_TRUE(fs::is_regular_file(app_data / "databases" / "m.db"));
}

TEST_F(SqlCommands, ClosedDatabasesAreNotLoaded) {
  const std::string a = load("databases/a.db");
  const std::string b = load("databases/b.db");
  check(execute(a, "CREATE TABLE kept(v); INSERT INTO kept VALUES (42)", json::array(), {1, 1}));
  const auto not_loaded = [](const std::string& command, const std::string& key) {
    return Expect{command, {{"db", key}, {"query", "SELECT 1"}, {"values", json::array()}}, false, nullptr,
                  "database " + key + " not loaded"};
  };
  const Expect steps[] = {
      {"plugin:sql|close", {{"db", a}}, true, true, ""},
      not_loaded("plugin:sql|select", a),
      not_loaded("plugin:sql|execute", a),
      {"plugin:sql|close", {{"db", a}}, false, nullptr, "database " + a + " not loaded"},
      select(b, "SELECT 1 AS one", json::array(), ordered_json::parse(R"([{"one":1}])")),
      {"plugin:sql|load", {{"db", a}}, true, a, ""},
      select(a, "SELECT v FROM kept", json::array(), ordered_json::parse(R"([{"v":42}])")),
      {"plugin:sql|close", json::object(), true, true, ""},  // every database
      not_loaded("plugin:sql|select", a),
      not_loaded("plugin:sql|select", b),
      {"plugin:sql|close", json::object(), true, true, ""},
  };
  for (const auto& c : steps) check(c);
}

// SQL never reaches a file outside the databases folder, whatever the page runs.
TEST_F(SqlCommands, AttachAndVacuumIntoAreRefusedAndCreateNothing) {
  const std::string db = load("databases/main.db");
  check(execute(db, "CREATE TABLE t(v); INSERT INTO t VALUES (1)", json::array(), {1, 1}));
  const fs::path outside = tree.root() / "outside";
  fs::create_directories(outside);
  const std::string too_many = "error returned from database: (code: 1) too many attached databases - max 0";
  const std::string target = (outside / "copy.db").string();
  const Expect cases[] = {
      refused("plugin:sql|execute", db, "ATTACH DATABASE '" + target + "' AS other", json::array(), too_many),
      refused("plugin:sql|execute", db, "ATTACH DATABASE $1 AS other", {target}, too_many),
      refused("plugin:sql|execute", db, "VACUUM INTO '" + target + "'", json::array(), too_many),
      refused("plugin:sql|execute", db, "VACUUM INTO $1", {(app_data / "databases" / "copy.db").string()}, too_many),
      refused("plugin:sql|select", db, "SELECT load_extension('/lib/x86_64-linux-gnu/libm.so.6')", json::array(),
              "error returned from database: (code: 1) not authorized"),
      // Defensive mode: the schema cannot be written behind SQLite's back.
      refused("plugin:sql|execute", db,
              "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE t(w)' WHERE name = 't'",
              json::array(), "error returned from database: (code: 1) table sqlite_master may not be modified"),
      select(db, "SELECT v FROM t", json::array(), ordered_json::parse(R"([{"v":1}])")),
  };
  for (const auto& c : cases) check(c);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(app_data / "databases" / "copy.db"));
}

// Statements have threads of their own: queries that never end leave every other command
// answering, and closing a database ends its running query.
TEST_F(SqlCommands, RunawayQueriesStarveNothingAndCloseEndsThem) {
  SetsBridge both{testing_sets::folders_in(app_data, tree.root() / "tmp"), +[](CommandRouter& router) {
                    register_sql_commands(router);
                    register_fs_commands(router);
                  }};
  const std::string endless = "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r";
  // One database more than the set has workers (its pool size): the last query has not started
  // when its close comes, and must still be ended.
  const int count = static_cast<int>(std::max(4u, std::thread::hardware_concurrency())) + 1;
  std::vector<std::string> keys;
  std::vector<fakes::PendingAnswer> running(count);
  for (int i = 0; i < count; ++i) {  // loads need a worker of that pool too
    keys.push_back(url("databases/runaway-" + std::to_string(i) + ".db"));
    ASSERT_TRUE(both.call("plugin:sql|load", {{"db", keys.back()}}).result.ok);
  }
  for (int i = 0; i < count; ++i) {
    both.router.invoke({"plugin:sql|select", {{"db", keys[i]}, {"query", endless}, {"values", json::array()}},
                        fakes::main_origin()},
                       running[i].responder());
  }
  // A hang guard, not a speed check: without threads of its own this never answers.
  fakes::PendingAnswer exists;
  both.router.invoke({"plugin:fs|exists", {{"path", (app_data / "databases").string()}}, fakes::main_origin()},
                     exists.responder());
  ASSERT_EQ(exists.future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "fs|exists starved";
  EXPECT_EQ(exists.get().result.value, true);

  // The last close first, while its query still waits for a worker; the others free one.
  std::vector<fakes::PendingAnswer> closed(count);
  std::vector<int> order{count - 1};
  for (int i = 0; i < count - 1; ++i) order.push_back(i);
  for (const int i : order) {
    both.router.invoke({"plugin:sql|close", {{"db", keys[i]}}, fakes::main_origin()}, closed[i].responder());
  }
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(keys[i]);
    ASSERT_EQ(closed[i].future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "close waited";
    EXPECT_TRUE(closed[i].get().result.ok);
    const auto ended = running[i].get();
    EXPECT_FALSE(ended.result.ok);
    EXPECT_EQ(ended.result.error, "error returned from database: (code: 9) interrupted");
  }
}

}  // namespace
}  // namespace tamorlink
