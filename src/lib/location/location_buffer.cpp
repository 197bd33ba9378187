/*
 * Turns positions into JSON and keeps the unacknowledged ones in a queue guarded by one lock.
 * Records enter at the back with the next number and leave at the front, by acknowledgement or for
 * room, so the numbers in the queue ascend without gaps. A reader asks for what follows the last
 * number it has, then acknowledges it.
 */
#include "location_buffer.hpp"

#include <algorithm>

namespace tamorlink {

nlohmann::ordered_json location_reading_json(const LocationReading& r) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["timestamp"] = r.timestamp;
  out["latitude"] = r.latitude;
  out["longitude"] = r.longitude;
  out["accuracy"] = r.accuracy;
  return out;
}

nlohmann::ordered_json location_record_json(const NativeLocation& record) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["sequence"] = record.sequence;
  const auto reading = location_reading_json(record.reading);
  for (const auto& [key, value] : reading.items()) out[key] = value;
  return out;
}

LocationBuffer& LocationBuffer::instance() {
  static LocationBuffer buffer;
  return buffer;
}

LocationBuffer::Appended LocationBuffer::add(const LocationReading& reading) {
  auto state = state_.lock();
  bool first_loss = false;
  if (state->records.size() >= kMaxRecords) {
    state->records.pop_front();
    // `lost` stays true until the reset, so of many drops in a row just the first reports a loss.
    first_loss = !state->lost;
    state->lost = true;
  }
  state->records.push_back({state->last_sequence + 1, reading});
  return {++state->last_sequence, first_loss};
}

void LocationBuffer::reset() {
  auto state = state_.lock();
  state->records.clear();
  state->last_sequence = 0;
  state->lost = false;
}

std::vector<NativeLocation> LocationBuffer::pending(std::uint64_t after) {
  std::vector<NativeLocation> out;
  auto state = state_.lock();
  auto& records = state->records;
  // Sequences ascend from front to back, so the first match is found by bisection.
  auto first = std::partition_point(records.begin(), records.end(),
                                    [after](const NativeLocation& r) { return r.sequence <= after; });
  // With records 1 to 300 and `after` 10, `first` is record 11 and 290 remain: 11 to 266 go out.
  const auto count = std::min<std::size_t>(kMaxBatch, static_cast<std::size_t>(records.end() - first));
  out.assign(first, first + static_cast<std::ptrdiff_t>(count));
  return out;
}

void LocationBuffer::acknowledge(std::uint64_t sequence) {
  auto state = state_.lock();
  while (!state->records.empty() && state->records.front().sequence <= sequence) state->records.pop_front();
}

// The guard is a temporary that lives until the size has been read, so the lock covers the read.
std::size_t LocationBuffer::size() { return state_.lock()->records.size(); }

std::uint64_t LocationBuffer::last_sequence() { return state_.lock()->last_sequence; }

}  // namespace tamorlink
