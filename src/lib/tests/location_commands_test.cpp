/*
 * Runs the location commands against a scripted position source, a fake platform loop, a real
 * event hub and a task pool, and compares their answers as text. A command usually runs on a pool
 * worker, asks for access through the loop and answers through a responder the test waits on;
 * readings pushed into the source then go through the stream's handler into the buffer and out as
 * events. The stream state and the buffer belong to the whole process, so the fixture clears them
 * around each test, and the tests that poison their locks run in child processes. The shutdown
 * tests use a pool of their own to control when it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include "location_fakes.hpp"

namespace tamorlink {
namespace {

using fakes::ScriptedArgs;
using fakes::scripted_position;

// Both SetUp and TearDown clear, so a test neither inherits a running stream nor leaves one.
// TearDown runs before the members are destroyed, which matters twice: a stream left running still
// has its source when it is stopped, and the log sink, which holds `this`, is taken out while the
// fixture exists.
class LocationCommands : public ::testing::Test {
 public:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    // The stream stops before the buffer is reset, so no handler is left to append to the emptied
    // buffer.
    stop_location_stream(Responder());
    LocationBuffer::instance().reset();
    set_location_log_sink(nullptr);
  }

  // Runs the command on a pool worker and blocks until it has answered. Success gives the value's
  // JSON text, so a command without a result gives "null", and a failure gives its message behind
  // "error: ", which lets one string comparison cover both.
  template <class F>
  std::string call(F command) {
    fakes::PendingAnswer pending;
    pool.spawn([&, responder = pending.responder()] { command(services, responder); });
    const InvokeResult r = pending.get().result;
    return r.ok ? r.value.dump() : "error: " + r.error;
  }
  std::string start() { return call([](auto& s, auto& r) { start_location_stream(s, r); }); }
  std::string stop() { return call([](auto&, auto& r) { stop_location_stream(r); }); }
  std::string pending_after(std::uint64_t after) {
    fakes::PendingAnswer pending;
    get_pending_locations(after, pending.responder());
    const InvokeResult r = pending.get().result;
    return r.ok ? r.value.dump() : "error: " + r.error;
  }
  // Reads from sequence 0, so it shows the oldest records left, but only one page of them:
  // pending() stops at 256. Tests with more records look at size() or page for themselves.
  std::vector<std::uint64_t> buffered() {
    std::vector<std::uint64_t> out;
    for (const auto& r : LocationBuffer::instance().pending(0)) out.push_back(r.sequence);
    return out;
  }
  // Everything the loop has queued so far has run.
  void flush() {
    // wait() returns only once the posted job has run, so the loop must be accepting and running
    // jobs when this is called.
    std::promise<void> ran;
    platform.post_to_main([&] { ran.set_value(); });
    ran.get_future().wait();
  }
  // An event reaches the page as a script run by the loop, so the count is only settled after a
  // flush. It covers everything since the fixture was built, not since the last call.
  std::size_t events_seen() {
    flush();
    return platform.main().scripts.size();
  }

  // What the location log receives from now on, as "target message".
  std::vector<std::string> logged() {
    // The sink writes on whichever thread logs, hence the lock here and in the sink, and a copy as
    // the result.
    std::lock_guard lock(log_mutex_);
    return log_lines_;
  }
  void record_log() {
    set_location_log_sink([this](const std::string& target, const std::string& message) {
      std::lock_guard lock(log_mutex_);
      log_lines_.push_back(target + " " + message);
    });
  }
  std::mutex log_mutex_;
  std::vector<std::string> log_lines_;

  // The order of these members counts: the hub takes the platform, and `services` takes all four
  // before it, so each must be declared after what it is built from.
  fakes::LoopPlatform platform;
  EventHub events{platform};
  TaskPool pool{4};
  fakes::ScriptedSource source;
  LocationServices services{platform, source, events, pool};
};

// Both tables go past each end of the known values: 5 and -1 for the capability, 3 and -7 for the
// geolocation access all become "unknown" instead of failing.
TEST_F(LocationCommands, AccessWordsCoverEveryValue) {
  const std::pair<std::int32_t, const char*> capability[] = {{0, "denied-by-system"}, {1, "not-declared"},
                                                               {2, "denied-by-user"}, {3, "prompt-required"},
                                                               {4, "allowed"}, {5, "unknown"}, {-1, "unknown"}};
  for (const auto& [value, word] : capability) EXPECT_EQ(capability_access_word(value), word);
  const std::pair<std::int32_t, const char*> geolocation[] = {
      {0, "unspecified"}, {1, "allowed"}, {2, "denied"}, {3, "unknown"}, {-7, "unknown"}};
  for (const auto& [value, word] : geolocation) EXPECT_EQ(geolocation_access_word(value), word);
}

// The second argument of scripted_position picks the read that fails, and 0 lets them all succeed.
// The message names the step that broke, which shows the order: point, position, timestamp,
// accuracy.
TEST_F(LocationCommands, ReadingsTakeTheirFourReadsInOrder) {
  const LocationReading r{1700000000123, 52.5, 13.25, 4.5};
  const struct {
    int failing;
    std::string expected;
  } cases[] = {
      {0, ""},
      {1, "Failed to read geo point: Unspecified error (0x80004005)"},
      {2, "Failed to read geo position: Unspecified error (0x80004005)"},
      {3, "Failed to read location timestamp: Unspecified error (0x80004005)"},
      {4, "Failed to read location accuracy: Unspecified error (0x80004005)"},
  };
  for (const auto& c : cases) {
    const auto reading = read_native_location(*scripted_position(r, c.failing));
    EXPECT_EQ(reading.error, c.expected);
    // Only a reading without an error has a value to dereference.
    if (!c.failing) EXPECT_EQ(location_reading_json(*reading.value).dump(), location_reading_json(r).dump());
  }
}

// k1970 is the tick count that reads as timestamp 0, and 10000 ticks make a millisecond. 15000
// ticks before it are -1.5 ms and give -1, where rounding down would give -2. For the smallest
// tick count the subtraction itself leaves the 64-bit range, so the expected value is worked out
// in 128 bits and narrowed only after the division.
TEST_F(LocationCommands, TicksBecomeMillisecondsTruncatedTowardZero) {
  constexpr std::int64_t k1970 = 116444736000000000;
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {k1970, 0},         {k1970 - 5000, 0},   {k1970 - 15000, -1}, {k1970 - 10000, -1},
      {k1970 + 9999, 0},  {k1970 + 10000, 1},  {0, -11644473600000},
      {std::numeric_limits<std::int64_t>::max(), (std::numeric_limits<std::int64_t>::max() - k1970) / 10000},
      {std::numeric_limits<std::int64_t>::min(), static_cast<std::int64_t>((static_cast<__int128>(std::numeric_limits<std::int64_t>::min()) - k1970) / 10000)},
  };
  for (const auto& [ticks, ms] : cases) {
    auto p = scripted_position({});
    p->ticks = ticks;
    EXPECT_EQ(read_native_location(*p).value->timestamp, ms) << ticks;
  }
}

// The answer comes from the capability alone. In the last case the capability reads 4, yet the
// failure wins, and after all four cases the source has still not been asked for access.
TEST_F(LocationCommands, CheckAccessNeverAsks) {
  const struct {
    std::int32_t capability;
    std::string failure;
    std::string expected;
  } cases[] = {
      {3, "", R"("prompt-required")"},
      {4, "", R"("allowed")"},
      {9, "", R"("unknown")"},
      {4, "Class not registered (0x80040154)", "error: Failed to check location capability access: Class not registered (0x80040154)"},
  };
  for (const auto& c : cases) {
    source.capability = c.capability;
    source.capability_failure = c.failure;
    fakes::PendingAnswer pending;
    check_location_access(source, pending.responder());
    const auto r = pending.get().result;
    EXPECT_EQ(r.ok ? r.value.dump() : "error: " + r.error, c.expected);
  }
  EXPECT_EQ(source.access_requests, 0);
}

TEST_F(LocationCommands, AccessRequestsAndTheirFailures) {
  struct Case {
    const char* situation;
    std::function<void(LocationCommands&)> arrange;
    std::string expected;
  };
  // The failures follow the request along its way. A loop that refuses the job is noticed at once;
  // one that takes the job and drops it shows only as a channel closed without a result. After
  // that the request may fail to start, or start and fail to resolve.
  const Case cases[] = {
      {"allowed", [](auto&) {}, R"("allowed")"},
      {"denied", [](auto& t) { t.source.grant = kAccessDenied; }, R"("denied")"},
      {"unspecified", [](auto& t) { t.source.grant = kAccessUnspecified; }, R"("unspecified")"},
      {"other value", [](auto& t) { t.source.grant = 7; }, R"("unknown")"},
      {"loop gone", [](auto& t) { t.platform.accepting_jobs = false; },
       "error: Failed to run location access request on main thread: the event loop no longer accepts jobs"},
      {"job dropped", [](auto& t) { t.platform.drop_jobs = true; },
       "error: Failed to receive location access request result: receiving on a closed channel"},
      {"not started", [](auto& t) { t.source.request_failure = "Access is denied. (0x80070005)"; },
       "error: Failed to request location access: Access is denied. (0x80070005)"},
      {"not resolved", [](auto& t) { t.source.resolve_failure = "The operation was canceled. (0x800704C7)"; },
       "error: Failed to resolve location access: The operation was canceled. (0x800704C7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    // All cases share one source and one platform, so whatever an earlier case arranged is put
    // back before the next one.
    source.grant = kAccessAllowed;
    source.request_failure.clear();
    source.resolve_failure.clear();
    platform.accepting_jobs = true;
    platform.drop_jobs = false;
    c.arrange(*this);
    EXPECT_EQ(call([](auto& s, auto& r) { request_location_access(s, r); }), c.expected);
  }
}

// The second call fails on the source's side, and its reason is passed on behind the command's own
// words.
TEST_F(LocationCommands, SettingsOpenOrSayWhyNot) {
  EXPECT_EQ(call([](auto& s, auto& r) { open_location_settings(s, r); }), "null");
  source.settings_failure = "No application is registered (0x00000483)";
  EXPECT_EQ(call([](auto& s, auto& r) { open_location_settings(s, r); }),
            "error: Failed to open Windows location settings: No application is registered (0x00000483)");
}

TEST_F(LocationCommands, AStreamNumbersFromOneAndKeepsItsRecordsPastAStop) {
  events.listen(kLocationEvent, {}, 7, "main");
  LocationBuffer::instance().append({1, 0, 0, 0});  // an earlier run's record goes at the start
  ASSERT_EQ(start(), "null");
  // The settings are compared as a list, so their order counts as well as their values.
  EXPECT_EQ(source.settings_applied, (std::vector<std::string>{"accuracy high", "interval 1000", "threshold 0.000000"}));
  EXPECT_EQ(source.registration_count(), 1u);
  EXPECT_TRUE(buffered().empty());

  // The buffer can be read as soon as push_reading returns, because the handler has appended by
  // then. The events still have to pass through the loop, so events_seen() flushes first.
  for (int i = 0; i < 3; ++i) source.push_reading({1700000000000 + i, 52.5, 13.25, 5});
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(events_seen(), 3u);

  // A second start while running asks nothing and keeps the numbering.
  ASSERT_EQ(start(), "null");
  // Still 1 from the first start: a running stream is found before access is asked for, and so its
  // buffer is not reset either.
  EXPECT_EQ(source.access_requests, 1);
  source.push_reading({1700000000010, 52.5, 13.25, 5});
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{1, 2, 3, 4}));

  ASSERT_EQ(stop(), "null");
  EXPECT_EQ(source.registration_count(), 0u);
  EXPECT_EQ(source.live_geolocators, 0);
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{1, 2, 3, 4})) << "a stop leaves the buffer";
  EXPECT_EQ(stop(), "null") << "stopping a stopped stream succeeds";

  // A start after a stop is a new run: it empties the four records the stop had left, and the
  // numbering begins at 1 again.
  ASSERT_EQ(start(), "null");
  EXPECT_TRUE(buffered().empty());
  source.push_reading({1700000000020, 52.5, 13.25, 5});
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{1}));
}

// `buffer_emptied` shows where the reset sits in a start: after access is granted, before the
// geolocator is created. A refused start therefore keeps the earlier run's records, while a start
// that fails at any later step has already lost them. In every case no geolocator, registration or
// stream state may remain.
TEST_F(LocationCommands, EachFailingStartStepLeavesWhatItShould) {
  struct Case {
    std::string failing;  // the source's failing step, or a grant
    std::int32_t grant;
    std::string expected;
    bool buffer_emptied;
  };
  const std::string e = "Access is denied. (0x80070005)";
  const Case cases[] = {
      {"", kAccessDenied, "error: Location access is not allowed: GeolocationAccessStatus(2)", false},
      {"", kAccessUnspecified, "error: Location access is not allowed: GeolocationAccessStatus(0)", false},
      {"create", kAccessAllowed, "error: Failed to create geolocator: " + e, true},
      {"accuracy", kAccessAllowed, "error: Failed to set desired accuracy: " + e, true},
      {"interval", kAccessAllowed, "error: Failed to set location report interval: " + e, true},
      {"threshold", kAccessAllowed, "error: Failed to set location movement threshold: " + e, true},
      {"register", kAccessAllowed, "error: Failed to register position listener: " + e, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // One record from an "earlier run" is put in for each case, so that an empty buffer afterwards
    // means the start emptied it.
    LocationBuffer::instance().reset();
    LocationBuffer::instance().append({1, 0, 0, 0});
    source.failing = c.failing;
    source.grant = c.grant;
    EXPECT_EQ(start(), c.expected);
    EXPECT_EQ(buffered().empty(), c.buffer_emptied);
    EXPECT_EQ(source.live_geolocators, 0);
    EXPECT_EQ(source.registration_count(), 0u);
    EXPECT_FALSE(location_stream_state().lock()->has_value());
  }
}

// The error is reported, but the stream state is given up all the same. Otherwise the next start
// would take the stream for a running one; the second access request shows that it really began
// anew.
TEST_F(LocationCommands, AFailedRemovalStillStopsTheStream) {
  ASSERT_EQ(start(), "null");
  source.failing = "remove";
  EXPECT_EQ(stop(), "error: Failed to remove position listener: Access is denied. (0x80070005)");
  EXPECT_FALSE(location_stream_state().lock()->has_value());
  EXPECT_EQ(source.live_geolocators, 0);
  source.failing.clear();
  EXPECT_EQ(start(), "null");
  EXPECT_EQ(source.access_requests, 2);
}

// Both starts are held at the access question, so neither can have found the other's stream when
// it began. Once access is granted, one of them registers, and the other has to notice that and
// succeed without leaving a second handler or geolocator.
TEST_F(LocationCommands, OverlappingStartsBothSucceedWithOneHandler) {
  source.hold_access = true;
  fakes::PendingAnswer first, second;
  pool.spawn([&, r = first.responder()] { start_location_stream(services, r); });
  pool.spawn([&, r = second.responder()] { start_location_stream(services, r); });
  while (source.access_requests < 2) std::this_thread::yield();
  // The count goes up while the loop is still inside the request job; the flush waits until those
  // jobs are done, so that both requests are held before they are completed.
  flush();
  source.complete_held(kAccessAllowed);
  EXPECT_TRUE(first.get().result.ok);
  EXPECT_TRUE(second.get().result.ok);
  EXPECT_EQ(source.registration_count(), 1u);
  EXPECT_EQ(source.live_geolocators, 1);
}

// The program's end: the pool of its own, so the test decides when it goes.
class LocationShutdown : public LocationCommands {
 public:
  // A start whose access answer the source holds; its worker is free again.
  fakes::PendingAnswer start_held(TaskPool& own) {
    // Set before the start is spawned, or the access request could be answered at once and nothing
    // would be held.
    source.hold_access = true;
    fakes::PendingAnswer answer;
    // These services name the test's own pool in place of the fixture's. The job takes them by
    // copy, as this local is gone once start_held returns.
    LocationServices on_own{platform, source, events, own};
    own.spawn([on_own, r = answer.responder()] { start_location_stream(on_own, r); });
    while (source.access_requests < 1) std::this_thread::yield();
    flush();
    return answer;
  }
};

// A start can still succeed while the pool drains, so stopping the stream only before the drain
// would not be enough: the handler registered in the drain would remain. The start itself answers
// ok, and the stream must be gone again when shut_down_location returns.
TEST_F(LocationShutdown, AStartThatFinishesInTheDrainIsStoppedBeforeTheHubGoes) {
  TaskPool own{1};
  auto answer = start_held(own);
  // The only worker is busy while the end begins; then the access answer comes and the start
  // goes on in the drain.
  std::promise<void> release;
  // This job holds the only worker, so the one queued behind it, which completes the access
  // request, cannot run until the gate opens.
  own.spawn([gate = release.get_future().share()] { gate.wait(); });
  own.spawn([this] { source.complete_held(kAccessAllowed); });
  // shut_down_location blocks this thread while jobs are left, so another thread has to open the
  // gate. The 50 ms give the shutdown time to begin first.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
  });
  shut_down_location(own);
  later.join();

  EXPECT_TRUE(answer.get().result.ok);
  EXPECT_FALSE(location_stream_state().lock()->has_value());
  EXPECT_EQ(source.registration_count(), 0u) << "no handler left that emits through the hub";
  EXPECT_EQ(source.live_geolocators, 0);
}

// Here the answer comes when there is no pool left to carry the start on. The start is dropped
// along with its responder, so the caller reads "channel closed" instead of waiting for ever, and
// no stream appears.
TEST_F(LocationShutdown, AnAccessAnswerAfterTheEndIsDropped) {
  fakes::PendingAnswer answer;
  {
    TaskPool own{2};
    answer = start_held(own);
    shut_down_location(own);
  }
  source.complete_held(kAccessAllowed);  // the pool is gone
  const InvokeResult r = answer.get().result;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "channel closed");
  EXPECT_FALSE(location_stream_state().lock()->has_value());
  EXPECT_EQ(source.live_geolocators, 0);
}

// The job sleeps so that shut() has most likely begun when it queues another one through the
// handle. shut() returns only after both have run, which makes 2; from then on the handle and the
// pool both return false and the count stays.
TEST(TaskPoolEnd, JobsQueuedDuringTheDrainRunAndLaterOnesAreRefused) {
  TaskPool pool{2};
  std::atomic<int> ran{0};
  auto handle = pool.handle();
  pool.spawn([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(handle.spawn([&] { ++ran; })) << "queued by a job in the drain";
    ++ran;
  });
  pool.shut();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(handle.spawn([&] { ++ran; }));
  EXPECT_FALSE(pool.spawn([&] { ++ran; }));
  EXPECT_EQ(ran, 2);
}

// Of the six arguments only the first and the last can be read. They get 1 and 2, so a sequence
// number is used up only by a reading that succeeded, and a client that checks for gaps sees none.
TEST_F(LocationCommands, UnreadablePositionsLeaveNoGapAndFailuresOnlyLog) {
  record_log();
  ASSERT_EQ(start(), "null");
  const auto good = scripted_position({1700000000000, 1, 2, 3});
  const auto bad_read = scripted_position({1700000000000, 1, 2, 3}, 3);
  const auto bad_coordinate = scripted_position({1700000000000, 1, 2, 3}, 5);
  ScriptedArgs ok_args, unreadable, no_coordinate, no_position;
  ok_args.position_ = good;
  unreadable.position_ = bad_read;
  no_coordinate.position_ = bad_coordinate;
  no_position.fails = true;
  // One push covers each way to have no reading: null arguments, a failing timestamp read, a
  // failing coordinate read and arguments that give no position.
  source.push({&ok_args, nullptr, &unreadable, &no_coordinate, &no_position, &ok_args});
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(logged().empty()) << "an unreadable position is skipped silently";
}

// The event only tells the page that something is there to fetch. The record is in the buffer
// whether or not the event got out, so a refused emission delays the page until its next poll but
// loses nothing.
TEST_F(LocationCommands, AFailedEmissionOnlyLogsAndTheNextPollStillFetchesTheRecord) {
  record_log();
  events.listen(kLocationEvent, {}, 7, "main");
  ASSERT_EQ(start(), "null");
  platform.accepting_jobs = false;
  source.push_reading({1700000000000, 52.5, 13.25, 5});
  platform.accepting_jobs = true;

  EXPECT_EQ(logged(), (std::vector<std::string>{"app_lib Failed to emit location availability event: the event loop no longer accepts jobs"}));
  EXPECT_EQ(pending_after(0), R"([{"sequence":1,"timestamp":1700000000000,"latitude":52.5,"longitude":13.25,"accuracy":5.0}])");
}

// Compared as text to fix the number formats as well: NaN becomes null, and 1e-7 is written as
// 1e-07.
TEST_F(LocationCommands, PendingRecordsAsExactJson) {
  LocationBuffer::instance().append({1700000000123, 52.25, -13.5, std::numeric_limits<double>::quiet_NaN()});
  LocationBuffer::instance().append({-1, 0.1, 1e-7, 12.5});
  EXPECT_EQ(pending_after(0),
            R"([{"sequence":1,"timestamp":1700000000123,"latitude":52.25,"longitude":-13.5,"accuracy":null},)"
            R"({"sequence":2,"timestamp":-1,"latitude":0.1,"longitude":1e-07,"accuracy":12.5}])");
}

// A single position comes back without a sequence number and is not buffered, so the running
// stream keeps its one record.
TEST_F(LocationCommands, ASinglePositionLeavesTheStreamAlone) {
  ASSERT_EQ(start(), "null");
  source.push_reading({1700000000000, 1, 2, 3});
  source.single = scripted_position({1700000000999, 47.5, 8.25, 7});
  auto single = [](auto& s, auto& r) { get_current_location(s, r); };
  EXPECT_EQ(call(single), R"({"timestamp":1700000000999,"latitude":47.5,"longitude":8.25,"accuracy":7.0})");
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{1}));

  const std::string e = "Access is denied. (0x80070005)";
  const std::pair<std::string, std::string> failures[] = {
      {"create", "error: Failed to create geolocator: " + e},
      {"accuracy", "error: Failed to set desired accuracy: " + e},
      {"single-start", "error: Failed to start geolocation request: " + e},
      {"single", "error: Failed to get geolocation result: " + e},
  };
  // Only the source's failing step changes from case to case; the stream, already running, is not
  // touched by it.
  for (const auto& [failing, expected] : failures) {
    source.failing = failing;
    EXPECT_EQ(call(single), expected);
  }
  source.failing.clear();
  // Here the position arrives but cannot be read: 5 makes its coordinates fail, 4 its accuracy.
  source.single = scripted_position({1, 2, 3, 4}, 5);
  EXPECT_EQ(call(single), "error: Failed to read coordinates: Unspecified error (0x80004005)");
  source.single = scripted_position({1, 2, 3, 4}, 4);
  EXPECT_EQ(call(single), "error: Failed to read location accuracy: Unspecified error (0x80004005)");
  source.grant = kAccessDenied;
  // The running stream holds a geolocator of its own, so the count is compared with the one before
  // the call and not with 0. A refused request must not leave another.
  const int live = source.live_geolocators;
  EXPECT_EQ(call(single), "error: Location access is not allowed: GeolocationAccessStatus(2)");
  EXPECT_EQ(source.live_geolocators, live);
}

// A reload or a lost web process during a ride: the positions that came meanwhile and those not
// acknowledged wait for the next page, whose start takes the stream up as it runs.
TEST_F(LocationCommands, AStreamAndItsBufferOutliveThePageThatStartedIt) {
  // Ties the services to the page as it is now. After forget_page the test fetches the page anew,
  // as a reloaded page's start would come with a new one.
  services.page = events.page("main");
  ASSERT_EQ(start(), "null");
  for (int i = 0; i < 3; ++i) source.push_reading({1700000000000 + i, 52.5, 13.25, 5});
  // Removes 1 and leaves 2 and 3. The reading pushed without a page adds 4, and the one after the
  // new page's start adds 5, with no reset in between.
  LocationBuffer::instance().acknowledge(1);

  events.forget_page("main");
  source.push_reading({1700000000003, 52.5, 13.25, 5});
  EXPECT_EQ(source.registration_count(), 1u) << "the stream runs on without a page";
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{2, 3, 4}));

  services.page = events.page("main");
  ASSERT_EQ(start(), "null");
  EXPECT_EQ(source.access_requests, 1) << "the new page's start finds the stream running";
  source.push_reading({1700000000004, 52.5, 13.25, 5});
  EXPECT_EQ(pending_after(0).substr(0, 14), R"([{"sequence":2)") << "a client starting at 0 gets the oldest first";
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{2, 3, 4, 5}));

  // A page that records nothing stops it; what was buffered stays until the next start.
  ASSERT_EQ(stop(), "null");
  EXPECT_EQ(source.registration_count(), 0u);
  EXPECT_EQ(buffered(), (std::vector<std::uint64_t>{2, 3, 4, 5}));
}

// The page goes while the access question is still open, so a look at the page before asking would
// not notice. The start has to look once the answer is in and then give up, even though access was
// granted.
TEST_F(LocationCommands, AStartWhosePageWentWhileAccessWasAskedLeavesNoStream) {
  source.hold_access = true;
  fakes::PendingAnswer started;
  pool.spawn([&, r = started.responder()] { start_location_stream(services, r); });
  while (source.access_requests < 1) std::this_thread::yield();
  flush();
  events.forget_page("main");
  source.complete_held(kAccessAllowed);
  EXPECT_EQ(started.get().result.error, "The page that started the location stream is gone.");
  EXPECT_FALSE(location_stream_state().lock()->has_value());
  EXPECT_EQ(source.registration_count(), 0u);
  EXPECT_EQ(source.live_geolocators, 0);
}

// Direct appends fill all places but one, without passing the handler that logs. The first pushed
// reading takes the last place, the second causes the first loss and the log line, and the third
// and fourth drop further records silently.
TEST_F(LocationCommands, AFullBufferIsLoggedOnce) {
  record_log();
  ASSERT_EQ(start(), "null");
  for (std::size_t i = 0; i < LocationBuffer::kMaxRecords - 1; ++i) LocationBuffer::instance().append({});
  for (int i = 0; i < 4; ++i) source.push_reading({1, 2, 3, 4});
  EXPECT_EQ(logged(), (std::vector<std::string>{"app_lib The location buffer is full (86400 positions): the oldest go first"}));
  EXPECT_EQ(LocationBuffer::instance().size(), LocationBuffer::kMaxRecords);
}

// A producer on the source's thread against paging and acknowledgement: every record arrives
// once, in order, without gaps.
TEST_F(LocationCommands, ProducerAgainstPagingLosesNothing) {
  ASSERT_EQ(start(), "null");
  // Far below the buffer's limit, so nothing is dropped for lack of room even if the reader falls
  // behind.
  constexpr int kCount = 2000;
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i) source.push_reading({i, 1, 2, 3});
  });
  // `last` is the reader's cursor: each page begins after it, and acknowledge(last) then drops
  // just what has been read. A record appended between the two calls has a higher number and stays
  // for the next page.
  std::uint64_t last = 0;
  std::vector<std::int64_t> stamps;
  while (stamps.size() < kCount) {
    for (const auto& r : LocationBuffer::instance().pending(last)) {
      EXPECT_EQ(r.sequence, last + 1);
      last = r.sequence;
      stamps.push_back(r.reading.timestamp);
    }
    LocationBuffer::instance().acknowledge(last);
  }
  producer.join();
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(stamps[i], i);
  EXPECT_EQ(LocationBuffer::instance().size(), 0u);
}

// Poisoning lasts for the process, so each case runs in a child process of its own.
TEST(LocationLocks, APoisonedBufferFailsEveryOperationAndChangesNothing) {
  // The child reports through its exit code, since a failed expectation inside it would not count
  // in the parent process.
  const auto child = [] {
        LocationBuffer& buffer = LocationBuffer::instance();
        buffer.append({1, 0, 0, 0});
        try {
          // An exception that leaves the callback while the lock is held is what poisons it.
          buffer.while_locked([] { throw std::runtime_error("inside"); });
        } catch (const std::runtime_error&) {
        }
        int failures = 0;
        // Counts an operation only if it throws LockPoisoned with the buffer's own message; one
        // that succeeds adds nothing, and then the child exits with 1.
        auto fails = [&](auto op) {
          try {
            op();
          } catch (const LockPoisoned& e) {
            failures += std::string(e.what()) == kBufferPoisoned;
          }
        };
        fails([&] { buffer.append({2, 0, 0, 0}); });
        fails([&] { buffer.reset(); });
        fails([&] { buffer.pending(0); });
        fails([&] { buffer.acknowledge(5); });
        fakes::PendingAnswer pending;
        // The command must turn the exception into an answer, or the page would wait for a reply
        // in vain.
        get_pending_locations(0, pending.responder());
        const bool replied = pending.get().result.error == kBufferPoisoned;
        std::exit(failures == 4 && replied ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(LocationLocks, APoisonedStreamStateFailsStartAndStop) {
  const auto child = [] {
        try {
          // The guard is destroyed while the exception unwinds this block, which leaves the stream
          // state's lock poisoned for the calls below.
          auto state = location_stream_state().lock();
          throw std::runtime_error("inside");
        } catch (const std::runtime_error&) {
        }
        fakes::PendingAnswer stopped;
        stop_location_stream(stopped.responder());
        fakes::LoopPlatform platform;
        EventHub events{platform};
        TaskPool pool{4};
        fakes::ScriptedSource source;
        LocationServices services{platform, source, events, pool};
        fakes::PendingAnswer started;
        start_location_stream(services, started.responder());
        // access_requests must still be 0: a start looks at the stream state before it asks, so
        // the user is not asked for a stream that cannot begin.
        const bool ok = stopped.get().result.error == kStreamPoisoned &&
                        started.get().result.error == kStreamPoisoned && source.access_requests == 0;
        std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tamorlink
