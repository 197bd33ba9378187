#pragma once
// A location source that replays a file of positions, for tests and the demo; chosen only by
// a setting. JSON Lines: an optional first line {"replay": {"access", "grant", "settings",
// "loop"}}, then one position a line: {"lat", "lon", "accuracy" (null: not a number),
// "afterMs" (default: the report interval), "stampOffsetMs"}.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "location_source.hpp"

namespace tamorlink {

struct ReplayPosition {
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;
  std::optional<std::int64_t> after_ms;
  std::int64_t stamp_offset_ms = 0;
};

struct ReplayTrack {
  std::int32_t access = kCapabilityAllowed;    // before any request
  std::int32_t grant = kAccessAllowed;         // a request's answer
  std::int32_t settings = kCapabilityAllowed;  // after the settings were opened
  bool loop = false;
  std::vector<ReplayPosition> positions;
};

// "line N: reason" when malformed.
Outcome<ReplayTrack> parse_replay_track(const std::string& text);

class ReplaySource final : public LocationSource {
 public:
  explicit ReplaySource(ReplayTrack track);
  // Reads the file; a malformed one is reported on stderr and makes every access denied by the system.
  static std::unique_ptr<ReplaySource> from_file(const std::string& path);

  Outcome<std::int32_t> capability_status() override;
  Outcome<Pending<std::int32_t>> request_access() override;
  Outcome<std::shared_ptr<Geolocator>> create_geolocator() override;
  Failure open_settings() override;

 private:
  std::shared_ptr<const ReplayTrack> track_;
  std::atomic<std::int32_t> capability_;
};

}  // namespace tamorlink
