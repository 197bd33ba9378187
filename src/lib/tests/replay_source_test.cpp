/*
 * Checks location replay from recorded tracks. parse_replay_track turns JSON lines into a
 * ReplayTrack with access settings and positions, or into an error that names the line.
 * ReplaySource then plays such a track as a location source: its access status moves on with
 * requests and settings, and its positions flow through start_location_stream into the
 * LocationBuffer. That buffer is shared by the whole process, so the streaming test clears it
 * before and after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "location_fakes.hpp"
#include "replay_source.hpp"

namespace tamorlink {
namespace {

TEST(ReplayTrack, ReadsSettingsAndPositions) {
  // The settings take up the first line, positions follow one to a line, and the blank line
  // between them is skipped.
  const auto track = parse_replay_track(
      R"({"replay":{"access":"prompt-required","grant":"denied","settings":"allowed","loop":true}})"
      "\n"
      R"({"lat":52.5,"lon":13.25,"accuracy":4.5,"afterMs":0})"
      "\n\n"
      R"({"lat":-1,"lon":2,"accuracy":null,"stampOffsetMs":60000})"
      "\n");
  ASSERT_TRUE(track) << track.error;
  EXPECT_EQ(track.value->access, kUserPromptRequired);
  EXPECT_EQ(track.value->grant, kAccessDenied);
  EXPECT_EQ(track.value->settings, kCapabilityAllowed);
  EXPECT_TRUE(track.value->loop);
  ASSERT_EQ(track.value->positions.size(), 2u);
  EXPECT_EQ(track.value->positions[0].after_ms, 0);
  // A null accuracy becomes NaN, which is unequal even to itself and therefore needs isnan.
  EXPECT_TRUE(std::isnan(track.value->positions[1].accuracy));
  // A missing afterMs stays empty and is kept apart from the explicit 0 of the first position.
  EXPECT_FALSE(track.value->positions[1].after_ms);
  EXPECT_EQ(track.value->positions[1].stamp_offset_ms, 60000);

  // Without a settings line, access and grant default to allowed and the track does not loop.
  const auto plain = parse_replay_track(R"({"lat":1,"lon":2,"accuracy":3})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain.value->access, kCapabilityAllowed);
  EXPECT_EQ(plain.value->grant, kAccessAllowed);
  EXPECT_FALSE(plain.value->loop);
}

TEST(ReplayTrack, AMalformedLineIsNamedWithItsReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"{nope", "line 1: not a JSON object"},
      {R"({"lat":1,"lon":2,"accuracy":3})" "\n" R"({"replay":{}})", "line 2: the replay settings belong on the first line"},
      {R"({"replay":{"access":"maybe"}})", "line 1: unknown access word maybe"},
      {R"({"replay":{"grant":"prompt-required"}})", "line 1: unknown grant word prompt-required"},
      {R"({"replay":{"speed":2}})", "line 1: unknown setting speed"},
      {R"({"lat":"1","lon":2,"accuracy":3})", "line 1: lat and lon must be numbers"},
      {R"({"lat":1,"lon":2})", "line 1: accuracy must be a number or null"},
      {R"({"lat":1,"lon":2,"accuracy":3,"afterMs":-5})", "line 1: afterMs must be a whole number of milliseconds"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(parse_replay_track(text).error, error) << text;
}

TEST(ReplayTrack, TheDemoTrackLoopsAndStartsAtPromptRequired) {
  std::ifstream in(std::string(TAMORLINK_SOURCE_DIR) + "/testing/sync-fake/demo-track.jsonl");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto track = parse_replay_track(text);
  ASSERT_TRUE(track) << track.error;
  EXPECT_EQ(track.value->access, kUserPromptRequired);
  EXPECT_TRUE(track.value->loop);
  EXPECT_GT(track.value->positions.size(), 10u);
}

TEST(ReplaySource, AccessFollowsTheRequestAndTheSettings) {
  ReplayTrack track;
  track.access = kUserPromptRequired;
  track.grant = kAccessDenied;
  track.settings = kCapabilityAllowed;
  ReplaySource source(track);
  EXPECT_EQ(*source.capability_status().value, kUserPromptRequired);
  std::int32_t answer = -1;
  // The callback has to run before then returns, since answer is read on the very next line.
  source.request_access().value->then([&](Outcome<std::int32_t> o) { answer = *o.value; });
  EXPECT_EQ(answer, kAccessDenied);
  // The refused request changes the status from prompt required to denied by user; opening the
  // settings then replaces that with the track's settings value, allowed.
  EXPECT_EQ(*source.capability_status().value, kDeniedByUser);
  EXPECT_FALSE(source.open_settings());
  EXPECT_EQ(*source.capability_status().value, kCapabilityAllowed);
}

TEST(ReplaySource, AnUnreadableFileDeniesEverything) {
  const auto source = ReplaySource::from_file("/nonexistent/track.jsonl");
  EXPECT_EQ(*source->capability_status().value, kDeniedBySystem);
}

TEST(ReplaySource, StreamsTheTrackThroughTheCommands) {
  // Stops first and clears second, so that a stream still running cannot refill the buffer. The
  // empty Responder discards the answer.
  stop_location_stream(Responder());
  LocationBuffer::instance().reset();
  ReplayTrack track;
  // Latitudes run from 50 to 54, which lets the records below show their order as well as their
  // number.
  for (int i = 0; i < 5; ++i) track.positions.push_back({50.0 + i, 8.0, 3.0, 0, 0});
  ReplaySource source(track);
  fakes::LoopPlatform platform;
  EventHub events{platform};
  TaskPool pool{4};
  LocationServices services{platform, source, events, pool};
  fakes::PendingAnswer started;
  // Starts the stream on a pool thread while this thread waits for the answer. The responder is
  // copied into the job; services is held by reference and has to outlive it.
  pool.spawn([&, r = started.responder()] { start_location_stream(services, r); });
  ASSERT_TRUE(started.get().result.ok);
  while (LocationBuffer::instance().size() < 5) std::this_thread::yield();
  // Asks for everything after sequence 0. Numbering starts at 1 after the reset, so record i
  // carries sequence i + 1.
  const auto records = LocationBuffer::instance().pending(0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].sequence, i + 1);
    EXPECT_EQ(records[i].reading.latitude, 50.0 + static_cast<double>(i));
  }
  // The stream works with the local source, events and pool, so it has to end before they are
  // destroyed.
  stop_location_stream(Responder());
  LocationBuffer::instance().reset();
}

}  // namespace
}  // namespace tamorlink
