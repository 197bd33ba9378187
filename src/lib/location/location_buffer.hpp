#pragma once
// Positions waiting for the page: numbered on arrival, kept until acknowledged.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <nlohmann/json.hpp>

#include "poisonable_lock.hpp"

namespace tamorlink {

struct LocationReading {
  std::int64_t timestamp = 0;  // ms since 1970-01-01 UTC
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;  // metres
};

struct NativeLocation {
  std::uint64_t sequence = 0;
  LocationReading reading;
};

// {"sequence","timestamp","latitude","longitude","accuracy"}; non-finite numbers dump as null.
nlohmann::ordered_json location_record_json(const NativeLocation& record);
// {"timestamp","latitude","longitude","accuracy"}
nlohmann::ordered_json location_reading_json(const LocationReading& reading);

inline constexpr const char kBufferPoisoned[] = "Location buffer lock poisoned.";

// Every operation throws LockPoisoned (kBufferPoisoned) once a holder left the lock by an
// exception, and then changes nothing.
class LocationBuffer {
 public:
  static constexpr std::size_t kMaxBatch = 256;
  // A day of positions at the stream's one per second: a stream nobody reads no longer grows
  // without end (some 4 MiB at most).
  static constexpr std::size_t kMaxRecords = 86'400;

  struct Appended {
    std::uint64_t sequence;
    bool first_loss;  // the oldest record made room for this one, the first time since the reset
  };

  // The process-wide buffer, created empty on first use.
  static LocationBuffer& instance();

  // Numbers the reading (last sequence + 1) and keeps it; returns its sequence. A full buffer
  // drops its oldest record first.
  std::uint64_t append(const LocationReading& reading) { return add(reading).sequence; }
  Appended add(const LocationReading& reading);
  // Drops every record; the next one is numbered 1 again.
  void reset();
  // Oldest first, at most kMaxBatch records with sequence > after. The buffer is unchanged.
  std::vector<NativeLocation> pending(std::uint64_t after);
  // Drops the records with sequence <= sequence; numbering goes on.
  void acknowledge(std::uint64_t sequence);

  std::size_t size();
  std::uint64_t last_sequence();

  // For tests: runs `inside` while holding the lock, as an operation would.
  template <class F>
  void while_locked(F inside) {
    auto held = state_.lock();
    inside();
  }

 private:
  struct State {
    std::deque<NativeLocation> records;
    std::uint64_t last_sequence = 0;
    bool lost = false;  // records were dropped for room since the last reset
  };
  PoisonableLock<State> state_{kBufferPoisoned};
};

}  // namespace tamorlink
