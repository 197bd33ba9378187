/*
 * Checks the path of a command from the page to its answer. The router first compares command and
 * caller with the permissions, then looks for a handler, and turns whatever the handler does into
 * one result delivered through a Responder. The tests send calls through a fake Bridge and read
 * the settled answer. Further tests cover CallCounts, the settling rules of Responder on its own,
 * and TaskPool, including what happens when its owner disappears.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "args.hpp"
#include "call_counts.hpp"
#include "host_fakes.hpp"

namespace tamorlink {
namespace {

using fakes::Bridge;

// Command, window and local origin must all fit. Each refusal gives the same text whatever the
// reason, and names are compared with their case.
TEST(Router, RefusesWhatThePermissionsDoNotAdmit) {
  Bridge bridge;
  const struct {
    const char* what;
    const char* command;
    CallOrigin origin;
  } cases[] = {
      {"not in the table", "plugin:fs|read_text_file", {"main", "main", true}},
      {"a set the host never admits", "plugin:geolocation|get_current_position", {"main", "main", true}},
      {"own name in another case", "Get_pending_locations", {"main", "main", true}},
      {"another window", "get_pending_locations", {"second", "second", true}},
      {"a remote page", "get_pending_locations", {"main", "main", false}},
      {"a remote page, set command", "plugin:app|version", {"main", "main", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = bridge.call(c.command, {{"afterSequence", 0}}, c.origin);
    ASSERT_FALSE(answer.result.ok);
    EXPECT_EQ(answer.result.error, std::string("Command ") + c.command + " not allowed by ACL");
  }
}

// These names pass the permission check but have no handler, so the error must read "not found"
// and not "not allowed by ACL".
TEST(Router, AdmittedNamesWithoutHandlerAreNotFound) {
  Bridge bridge;
  for (const char* name : {"plugin:menu|new", "plugin:window|is_minimized", "plugin:tray|new"}) {
    SCOPED_TRACE(name);
    const auto answer = bridge.call(name);
    ASSERT_FALSE(answer.result.ok);
    EXPECT_EQ(answer.result.error, std::string("Command ") + name + " not found");
  }
}

// The text of the exception reaches the page unchanged, whether it is an ArgError or another
// standard exception.
TEST(Router, HandlerExceptionsBecomeTheFailureText) {
  Bridge bridge;
  const struct {
    const char* command;
    std::function<void(Responder)> body;
    InvokeResult expected;
  } cases[] = {
      {"new", [](Responder) { throw ArgError("invalid args `x` for command `plugin:menu|new`: bad"); },
       InvokeResult::failure("invalid args `x` for command `plugin:menu|new`: bad")},
      {"append", [](Responder) { throw std::runtime_error("disk full"); }, InvokeResult::failure("disk full")},
      // An answer already given stands; the later exception is ignored.
      {"get",
       [](Responder r) {
         r.ok(7);
         throw std::runtime_error("too late");
       },
       InvokeResult::success(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Every case registers its own command in the menu set. The body is copied into the handler,
    // which therefore does not depend on the table.
    bridge.router.add("menu", c.command, [body = c.body](const InvokeCall&, CommandContext&, Responder r) { body(r); });
    const auto answer = bridge.call(std::string("plugin:menu|") + c.command);
    EXPECT_EQ(answer.result.ok, c.expected.ok);
    EXPECT_EQ(answer.result.error, c.expected.error);
    EXPECT_EQ(answer.result.value, c.expected.value);
  }
}

TEST(Router, HandlersGetTheCallerAndTheAdmittedScopes) {
  Bridge bridge;
  CallOrigin seen;
  // The scopes are handed over as pointers and read after the call has returned, so what they
  // point to has to outlive the call.
  const Scope* command_scope = nullptr;
  const Scope* global_scope = nullptr;
  bridge.router.add("fs", "mkdir", [&](const InvokeCall&, CommandContext& ctx, Responder r) {
    seen = ctx.origin;
    command_scope = ctx.admission.command_scope;
    global_scope = ctx.admission.global_scope;
    r.ok();
  });
  ASSERT_TRUE(bridge.call("plugin:fs|mkdir").result.ok);
  EXPECT_EQ(seen.window_label, "main");
  ASSERT_NE(command_scope, nullptr);
  ASSERT_NE(global_scope, nullptr);
  const std::string data = fakes::test_folders().app_data + "/data";
  EXPECT_EQ(command_scope->allow.at(0), json({{"path", data}})) << "placeholders are resolved";
  EXPECT_EQ(global_scope->allow.at(0), json({{"path", data}}));
}

// A command may leave the main thread if it starts with plugin:, a listed set name and the
// separator. Anything unclear stays on the main thread: plugin:fs lacks the separator, fsx merely
// begins like fs, and xplugin:fs does not start with the prefix.
TEST(Router, OnlyCallsOfWindowFreeSetsMayLeaveTheMainThread) {
  const std::pair<const char*, bool> cases[] = {
      {"plugin:app|version", false},        {"plugin:path|resolve_directory", false},
      {"plugin:fs|write", false},           {"plugin:http|fetch_read_body", false},
      {"plugin:sql|select", false},         {"plugin:resources|close", false},
      {"plugin:window|set_fullscreen", true}, {"plugin:event|listen", true},
      {"plugin:opener|open_url", true},     {"plugin:device-info|get_battery_info", true},
      {"get_pending_locations", true},      {"plugin:fs", true},
      {"plugin:fsx|write", true},           {"plugin:|write", true},
      {"xplugin:fs|write", true},
  };
  for (const auto& [command, main] : cases) EXPECT_EQ(CommandRouter::needs_main_thread(command), main) << command;
}

TEST(CallCounts, CountsOnlyOnceEnabledAndWritesTheWholeCount) {
  // The process id keeps test processes running at the same time from sharing a file.
  const std::string file = ::testing::TempDir() + "tl-call-counts-" + std::to_string(::getpid()) + ".json";
  std::remove(file.c_str());
  // Gives a JSON null while the file does not exist, which tells "never written" apart from an
  // empty count.
  auto read = [&] {
    std::ifstream in(file);
    return in ? json::parse(in) : json();
  };
  {
    CallCounts counts;
    // Recorded before enable, so this call must be missing from the later totals: plugin:fs|write
    // ends at 2, not 3.
    counts.record("plugin:fs|write");
    counts.flush();
    EXPECT_TRUE(counts.snapshot().empty());
    EXPECT_EQ(read(), json());
    counts.enable(file);
    for (const char* command : {"plugin:fs|write", "plugin:http|fetch", "plugin:fs|write"}) counts.record(command);
    counts.flush();
    EXPECT_EQ(read(), json({{"plugin:fs|write", 2}, {"plugin:http|fetch", 1}}));
    // Not flushed here, so it can reach the file only through the destructor at the end of the
    // block. The file then holds the totals of all three commands, not just what came after the
    // last flush.
    counts.record("plugin:fs|rename");
  }
  // The last calls reach the file when counting ends.
  EXPECT_EQ(read(), json({{"plugin:fs|rename", 1}, {"plugin:fs|write", 2}, {"plugin:http|fetch", 1}}));
  std::remove(file.c_str());
}

TEST(Responder, SettlesOnceAcrossThreads) {
  std::atomic<int> sink_calls{0};
  std::atomic<int> winner{-1};
  Responder responder([&](InvokeResult r) {
    ++sink_calls;
    winner = r.value.get<int>();
  });
  std::vector<std::thread> threads;
  // Each thread holds its own copy, yet all copies share one settled state, so whichever thread
  // comes first decides the answer.
  for (int i = 0; i < 8; ++i) threads.emplace_back([responder, i] { responder.ok(i); });
  for (auto& t : threads) t.join();
  responder.fail("after everyone");
  // Eight ok calls and a later fail must reach the sink once. Which thread wins is left open; a
  // value of at least 0 shows that one of them did.
  EXPECT_EQ(sink_calls, 1);
  EXPECT_GE(winner, 0);
  Responder().ok();  // no sink: nothing happens
}

// Two copies go out of scope without an answer and still produce a single failure, so the page is
// not left waiting.
TEST(Responder, ACallDroppedUnansweredSettlesWithChannelClosed) {
  std::vector<InvokeResult> results;
  {
    Responder responder([&](InvokeResult r) { results.push_back(std::move(r)); });
    Responder copy = responder;  // the last copy going away is what counts
  }
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].error, "channel closed");

  results.clear();
  { Responder([&](InvokeResult r) { results.push_back(std::move(r)); }).ok(7); }
  ASSERT_EQ(results.size(), 1u);  // answered calls are not answered again
  EXPECT_TRUE(results[0].ok);
}

TEST(TaskPool, FinishesQueuedJobsAndSurvivesThrowingOnes) {
  std::atomic<int> done{0};
  {
    // With one worker, an exception that ended its thread would leave the hundred later jobs
    // undone. Destroying the pool has to run the queue to its end before done is read.
    TaskPool pool(1);
    pool.spawn([] { throw std::runtime_error("job failed"); });
    for (int i = 0; i < 100; ++i) pool.spawn([&] { ++done; });
  }
  EXPECT_EQ(done, 100);
}

TEST(TaskPool, AJobMayDropTheLastOwnerOfItsOwnPool) {
  // The command sets keep their pools in shared state that a finishing job can be the last to hold.
  for (int round = 0; round < 20; ++round) {
    auto pool = std::make_shared<TaskPool>(3);
    std::promise<void> dropped;
    auto done = dropped.get_future();
    // Moves the only owner into the job; pool-> is evaluated before the argument that empties
    // pool. The lambda is mutable because it resets its captured pointer.
    pool->spawn([owner = std::move(pool), &dropped]() mutable {
      owner.reset();  // ~TaskPool on one of its own workers
      dropped.set_value();
    });
    // The destructor runs on a worker, and a thread cannot join itself. The time limit turns a
    // worker stuck there into a failed check, and the rounds repeat it under varying timing.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
}

}  // namespace
}  // namespace tamorlink
