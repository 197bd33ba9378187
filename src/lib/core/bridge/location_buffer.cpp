/*
 * Queues location readings under rising numbers until their reader confirms them. The reader calls
 * pending() with the last number it holds, then acknowledge(); reading alone removes nothing, so a
 * batch lost on the way can be fetched again. One mutex guards the queue and the counter together,
 * which keeps the numbers ascending in the queue even with several writers.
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
  // The object needs a name here: items() only refers to it, and a temporary could be gone before
  // the loop runs.
  const auto reading = location_reading_json(record.reading);
  for (const auto& [key, value] : reading.items()) out[key] = value;
  return out;
}

LocationBuffer& LocationBuffer::instance() {
  static LocationBuffer buffer;
  return buffer;
}

std::uint64_t LocationBuffer::append(const LocationReading& reading) {
  std::lock_guard lock(mutex_);
  ++last_sequence_;
  records_.push_back({last_sequence_, reading});
  return last_sequence_;
}

// Numbering restarts at 1, so a position kept from before the reset no longer fits the new
// records.
void LocationBuffer::reset() {
  std::lock_guard lock(mutex_);
  records_.clear();
  last_sequence_ = 0;
}

std::vector<NativeLocation> LocationBuffer::pending(std::uint64_t after) const {
  std::vector<NativeLocation> out;
  std::lock_guard lock(mutex_);
  // Sequences ascend from front to back, so the first match is found by bisection.
  auto first = std::partition_point(records_.begin(), records_.end(),
                                    [after](const NativeLocation& r) { return r.sequence <= after; });
  // With records 4 to 7 held and after = 5, first stands at 6 and two are left to copy.
  const auto count = std::min<std::size_t>(kMaxBatch, static_cast<std::size_t>(records_.end() - first));
  out.assign(first, first + static_cast<std::ptrdiff_t>(count));
  return out;
}

void LocationBuffer::acknowledge(std::uint64_t sequence) {
  std::lock_guard lock(mutex_);
  while (!records_.empty() && records_.front().sequence <= sequence) records_.pop_front();
}

std::size_t LocationBuffer::size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

std::uint64_t LocationBuffer::last_sequence() const {
  std::lock_guard lock(mutex_);
  return last_sequence_;
}

}  // namespace tamorlink
