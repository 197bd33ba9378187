/*
 * Pins down how a location buffer numbers, hands out and drops its records, and what their JSON
 * text looks like. The JSON test works on records alone; the others each fill a buffer of their
 * own and judge it by what pending() returns and by its size. Steps within a test share that
 * buffer, so their order matters: an expectation counts on the appends and acknowledgements before
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "location_buffer.hpp"

namespace tamorlink {
namespace {

std::vector<std::uint64_t> sequences(const std::vector<NativeLocation>& records) {
  std::vector<std::uint64_t> out;
  for (const auto& r : records) out.push_back(r.sequence);
  return out;
}

// The dumps are compared as text, so a changed key order fails too. NaN and both infinities come
// out as null, since JSON has no number for them, and the largest 64-bit sequence keeps all its
// digits.
TEST(LocationBuffer, JsonFormsKeepTheirKeyOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    NativeLocation record;
    const char* record_json;
    const char* reading_json;
  } cases[] = {
      {{7, {1700000000123, 52.520008, 13.404954, 12.5}},
       R"({"sequence":7,"timestamp":1700000000123,"latitude":52.520008,"longitude":13.404954,"accuracy":12.5})",
       R"({"timestamp":1700000000123,"latitude":52.520008,"longitude":13.404954,"accuracy":12.5})"},
      {{1, {-1, 0.1, -0.1, nan}}, R"({"sequence":1,"timestamp":-1,"latitude":0.1,"longitude":-0.1,"accuracy":null})",
       R"({"timestamp":-1,"latitude":0.1,"longitude":-0.1,"accuracy":null})"},
      {{18446744073709551615ull, {0, inf, -inf, 0.0}},
       R"({"sequence":18446744073709551615,"timestamp":0,"latitude":null,"longitude":null,"accuracy":0.0})",
       R"({"timestamp":0,"latitude":null,"longitude":null,"accuracy":0.0})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(location_record_json(c.record).dump(), c.record_json);
    EXPECT_EQ(location_reading_json(c.record.reading).dump(), c.reading_json);
  }
}

// One buffer goes through all the steps. After acknowledge(99) has emptied it, the next append
// still gets 6, because five came before: the number does not depend on what is left.
TEST(LocationBuffer, AcknowledgeAndReset) {
  LocationBuffer buffer;
  for (int i = 0; i < 5; ++i) buffer.append({i, 0, 0, 1});
  const struct {
    const char* what;
    std::function<void()> step;
    std::vector<std::uint64_t> left;
  } steps[] = {
      {"below the front removes nothing", [&] { buffer.acknowledge(0); }, {1, 2, 3, 4, 5}},
      {"up to and including", [&] { buffer.acknowledge(2); }, {3, 4, 5}},
      {"above the newest empties", [&] { buffer.acknowledge(99); }, {}},
      {"numbering goes on", [&] { EXPECT_EQ(buffer.append({}), 6u); }, {6}},
      {"reset starts at 1 again", [&] {
         buffer.reset();
         EXPECT_EQ(buffer.append({}), 1u);
       }, {1}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.step();
    EXPECT_EQ(sequences(buffer.pending(0)), s.left);
  }
}

// With 600 appended and 100 acknowledged, 101 to 600 remain. pending(after) gives the records
// above `after`, at most 256: after 50 begins at 101, the oldest left, and after 400 gives the 200
// from 401 on. For 600 the page is empty, so its `first` is not compared.
TEST(LocationBuffer, PendingIsCappedAndOrdered) {
  LocationBuffer buffer;
  for (int i = 0; i < 600; ++i) buffer.append({i, 0, 0, 1});
  buffer.acknowledge(100);
  const struct {
    std::uint64_t after;
    std::size_t count;
    std::uint64_t first;
  } cases[] = {{0, 256, 101}, {50, 256, 101}, {100, 256, 101}, {400, 200, 401}, {599, 1, 600}, {600, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    const auto got = buffer.pending(c.after);
    ASSERT_EQ(got.size(), c.count);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].sequence, c.first + i);
  }
}

TEST(LocationBuffer, AFullBufferDropsItsOldestAndSaysSoOncePerReset) {
  LocationBuffer buffer;
  const std::size_t max = LocationBuffer::kMaxRecords;
  for (std::size_t i = 0; i < max; ++i) ASSERT_FALSE(buffer.add({}).first_loss);
  // The buffer is exactly full here. Append max + 1 pushes out sequence 1, which makes 2 the
  // oldest, and only this first loss is reported.
  const struct {
    std::uint64_t sequence;
    bool first_loss;
    std::uint64_t oldest;
  } appends[] = {{max + 1, true, 2}, {max + 2, false, 3}, {max + 3, false, 4}};
  for (const auto& a : appends) {
    SCOPED_TRACE(a.sequence);
    const auto got = buffer.add({});
    EXPECT_EQ(got.sequence, a.sequence);
    EXPECT_EQ(got.first_loss, a.first_loss);
    EXPECT_EQ(buffer.size(), max);
    EXPECT_EQ(buffer.pending(0).front().sequence, a.oldest);
  }
  // Three losses left 4 to max + 3, so acknowledging max leaves the last three.
  buffer.acknowledge(max);
  EXPECT_EQ(buffer.size(), 3u) << "an acknowledgement still drops up to its sequence";

  buffer.reset();
  for (std::size_t i = 0; i < max; ++i) buffer.add({});
  EXPECT_TRUE(buffer.add({}).first_loss) << "a reset lets the next loss be told again";
}

}  // namespace
}  // namespace tamorlink
