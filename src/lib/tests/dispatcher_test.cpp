/*
 * Tests the program's own commands, mostly through the fake Bridge and once by calling
 * invoke_handler directly. The location commands work on LocationBuffer::instance(), which all
 * tests in the process share, so the fixture resets it before and after each one. Tests fill the
 * buffer, make calls and compare the sequence numbers that come back. Others check the argument
 * errors, the thread an answer comes from and which names are refused.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host_fakes.hpp"
#include "location_buffer.hpp"

namespace tamorlink {
namespace {

using fakes::Bridge;

class OwnCommands : public ::testing::Test {
 protected:
  // The reset also restarts the numbering, so the first record appended in a test has sequence 1;
  // the expected ranges rely on that.
  void SetUp() override { LocationBuffer::instance().reset(); }
  void TearDown() override { LocationBuffer::instance().reset(); }

  // Appends records one millisecond apart at the same place. The buffer gives out the sequence
  // numbers, so after a reset fill(3) leaves 1, 2 and 3.
  static void fill(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i)
      LocationBuffer::instance().append({1700000000000 + static_cast<std::int64_t>(i), 52.5, 13.4, 5});
  }
  static std::vector<std::uint64_t> sequences(const ordered_json& value) {
    std::vector<std::uint64_t> out;
    for (const auto& r : value) out.push_back(r.at("sequence").get<std::uint64_t>());
    return out;
  }
  // Both ends are included: range(257, 300) has 44 numbers.
  static std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> out;
    for (auto s = first; s <= last; ++s) out.push_back(s);
    return out;
  }

  Bridge bridge;
};

TEST_F(OwnCommands, ArgumentErrorsNameKeyCommandAndReason) {
  struct Case {
    const char* command;
    const char* args;
    const char* expected;  // exact text, or the prefix when `prefix_only`
    bool prefix_only;
  };
  // A missing key has a fixed text and is compared in full; for a wrong type only the part before
  // the reason is. The number 1e3 is refused like 1.5, since JSON text with an exponent is parsed
  // as a floating-point value even when it is whole.
  const Case cases[] = {
      {"get_pending_locations", "{}",
       "invalid args `afterSequence` for command `get_pending_locations`: command get_pending_locations missing "
       "required key afterSequence",
       false},
      {"get_pending_locations", R"({"afterSequence": -1})",
       "invalid args `afterSequence` for command `get_pending_locations`: ", true},
      {"get_pending_locations", R"({"afterSequence": "5"})",
       "invalid args `afterSequence` for command `get_pending_locations`: ", true},
      {"get_pending_locations", R"({"afterSequence": 1.5})",
       "invalid args `afterSequence` for command `get_pending_locations`: ", true},
      {"get_pending_locations", R"({"afterSequence": 1e3})",
       "invalid args `afterSequence` for command `get_pending_locations`: ", true},
      {"get_pending_locations", R"({"afterSequence": null})",
       "invalid args `afterSequence` for command `get_pending_locations`: ", true},
      {"acknowledge_locations", "{}",
       "invalid args `sequence` for command `acknowledge_locations`: command acknowledge_locations missing required "
       "key sequence",
       false},
      {"acknowledge_locations", R"({"sequence": -3})", "invalid args `sequence` for command `acknowledge_locations`: ",
       true},
      {"open_local_file_with", R"({"fileName": "a.pdf"})",
       "invalid args `checksum` for command `open_local_file_with`: command open_local_file_with missing required "
       "key checksum",
       false},
      {"open_local_file_with", R"({"checksum": "ab12"})",
       "invalid args `fileName` for command `open_local_file_with`: command open_local_file_with missing required "
       "key fileName",
       false},
      {"open_local_file_with", R"({"checksum": 12, "fileName": "a.pdf"})",
       "invalid args `checksum` for command `open_local_file_with`: ", true},
      {"open_local_file_with", R"({"checksum": "ab12", "fileName": "a.pdf", "fileType": 4})",
       "invalid args `fileType` for command `open_local_file_with`: ", true},
  };
  // Gives the refused acknowledge calls something they could wrongly drop; the size is checked at
  // the end.
  fill(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const auto answer = bridge.call(c.command, json::parse(c.args));
    ASSERT_FALSE(answer.result.ok);
    if (c.prefix_only) {
      EXPECT_TRUE(answer.result.error.starts_with(c.expected)) << answer.result.error;
      // The prefix alone would also match a message that stops after the colon, so more text is
      // required.
      EXPECT_GT(answer.result.error.size(), std::string(c.expected).size()) << "a reason follows";
    } else {
      EXPECT_EQ(answer.result.error, c.expected);
    }
  }
  EXPECT_EQ(LocationBuffer::instance().size(), 3u) << "a rejected call changes nothing";
}

TEST_F(OwnCommands, PendingLocationsComeInBatchesOf256UntilAcknowledged) {
  fill(300);
  // Asking twice after 0 gives the same 256 records, as reading moves no position; the caller has
  // to pass the last number it got. After 256 the remaining 44 follow, after 299 just record 300,
  // and after 300 or beyond nothing.
  const struct {
    std::uint64_t after;
    std::vector<std::uint64_t> expected;
  } steps[] = {{0, range(1, 256)}, {0, range(1, 256)}, {256, range(257, 300)}, {300, {}}, {999, {}}, {299, {300}}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.after);
    const auto answer = bridge.call("get_pending_locations", {{"afterSequence", s.after}});
    ASSERT_TRUE(answer.result.ok) << answer.result.error;
    ASSERT_TRUE(answer.result.value.is_array());
    EXPECT_EQ(sequences(answer.result.value), s.expected);
  }
  EXPECT_EQ(LocationBuffer::instance().size(), 300u) << "reading never drops records";
}

TEST_F(OwnCommands, AfterSequenceBeyondTheNewestGivesAnEmptyArray) {
  fill(40);
  const auto answer = bridge.call("get_pending_locations", {{"afterSequence", 999}});
  ASSERT_TRUE(answer.result.ok);
  // Compared as text to tell an empty array from null.
  EXPECT_EQ(answer.result.value.dump(), "[]");
}

// Comparing the dumped text checks the key order as well as the values.
TEST_F(OwnCommands, RecordsKeepTheirKeyOrder) {
  LocationBuffer::instance().append({1700000000123, 52.25, -13.5, 4.5});
  const auto answer = bridge.call("get_pending_locations", {{"afterSequence", 0}});
  EXPECT_EQ(answer.result.value.dump(),
            R"([{"sequence":1,"timestamp":1700000000123,"latitude":52.25,"longitude":-13.5,"accuracy":4.5}])");
}

// Acknowledging 4 of 10 also drops record 4, so the next read starts at 5. The command itself
// answers null.
TEST_F(OwnCommands, AcknowledgeDropsUpToAndIncludingTheSequence) {
  fill(10);
  const auto answer = bridge.call("acknowledge_locations", {{"sequence", 4}});
  ASSERT_TRUE(answer.result.ok);
  EXPECT_TRUE(answer.result.value.is_null());
  const auto rest = bridge.call("get_pending_locations", {{"afterSequence", 0}});
  EXPECT_EQ(sequences(rest.result.value), range(5, 10));
}

// Inline commands answer before the call returns, on the calling thread; task commands
// answer from a pool thread.
TEST_F(OwnCommands, InlineAndTaskCommandsAnswerWhereTheyRun) {
  const char* kNoLocation = "Location service is not available on this platform.";
  // The buffer is empty after the reset, so the pending list is "[]" and acknowledging 0 has
  // nothing to drop. The null fileType passes the argument check: that call fails later, with the
  // message about the platform.
  const struct {
    const char* command;
    json args;
    bool task;
    bool ok;
    std::string text;  // the value's dump on success, the message on failure
  } cases[] = {
      {"can_open_file_with", json::object(), false, true, "false"},
      {"check_location_access", json::object(), false, false, kNoLocation},
      {"get_pending_locations", {{"afterSequence", 0}}, false, true, "[]"},
      {"acknowledge_locations", {{"sequence", 0}}, false, true, "null"},
      {"open_local_file_with", {{"checksum", "ab12"}, {"fileName", "a.pdf"}, {"fileType", nullptr}}, true, false,
       "Opening in another application is not available on this platform."},
      {"request_location_access", json::object(), true, false, kNoLocation},
      {"get_current_location", json::object(), true, false, kNoLocation},
      {"start_location_stream", json::object(), true, false, kNoLocation},
      {"stop_location_stream", json::object(), true, false, kNoLocation},
      {"open_location_settings", json::object(), true, false, kNoLocation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    fakes::PendingAnswer pending;
    // Goes to the router directly, so the test can look at the answer between the return of invoke
    // and the wait in get.
    bridge.router.invoke({c.command, c.args, fakes::main_origin()}, pending.responder());
    if (!c.task) {
      // Not checked the other way round for tasks, because a pool thread may already have answered
      // by now.
      EXPECT_TRUE(pending.ready()) << "inline commands answer before returning";
    }
    const auto answer = pending.get();
    // Inline commands have to answer on this thread and tasks on another one, so the comparison
    // must equal the negated flag.
    EXPECT_EQ(answer.thread == std::this_thread::get_id(), !c.task);
    ASSERT_EQ(answer.result.ok, c.ok) << answer.result.error;
    EXPECT_EQ(c.ok ? answer.result.value.dump() : answer.result.error, c.text);
  }
}

TEST_F(OwnCommands, OnlyExactNamesAreOwnCommands) {
  fakes::FakePlatform platform;
  // Near misses: a trailing space, a capital letter, a missing last letter, an empty name and
  // names with a plugin prefix. Matching has to be exact, without trimming or folding case.
  for (const char* name : {"get_pending_locations ", "Get_pending_locations", "get_pending_location",
                           "plugin:fs|mkdir", "", "plugin:|get_pending_locations"}) {
    SCOPED_TRACE(name);
    // Declared before the responder, so it is still there when the responder is destroyed and
    // settles the call through the lambda.
    bool answered = false;
    CommandContext ctx{bridge.app, platform, bridge.events, bridge.pool, {}, fakes::main_origin()};
    // Held here: a responder dropped unanswered would settle the call on its own.
    Responder responder([&](InvokeResult) { answered = true; });
    // False means that the name was not taken. The responder must then be untouched, so that the
    // caller can still answer the call.
    EXPECT_FALSE(invoke_handler({name, {{"afterSequence", 0}}, fakes::main_origin()}, ctx, responder));
    EXPECT_FALSE(answered);
  }
}

}  // namespace
}  // namespace tamorlink
