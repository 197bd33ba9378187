#pragma once
// The location commands over a LocationSource: access, the numbered position stream into the
// LocationBuffer, and single positions. The asynchronous ones are called on a task-pool thread
// and answer later through their responder; nothing waits for the user.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "events.hpp"
#include "host.hpp"
#include "invoke.hpp"
#include "location_buffer.hpp"
#include "location_source.hpp"
#include "poisonable_lock.hpp"
#include "task_pool.hpp"

namespace tamorlink {

inline constexpr const char kLocationEvent[] = "geolocation://location";
inline constexpr const char kStreamPoisoned[] = "Location stream state lock poisoned.";
inline constexpr const char kLocationLogTarget[] = "app_lib";

struct LocationServices {
  HostPlatform& platform;  // the main thread
  LocationSource& source;
  EventHub& events;
  TaskPool& pool;  // where a task goes on once a platform operation completed
  // The page that called (EventHub::page): a start whose page went while access was asked stores
  // nothing, as no page is left to take the stream up.
  std::string window = "main";
  std::uint64_t page = 0;
};

// The logging facade for what cannot reach the client; no sink unless one is set (tests).
using LocationLogSink = std::function<void(const std::string& target, const std::string& message)>;
void set_location_log_sink(LocationLogSink sink);

std::string capability_access_word(std::int32_t status);
std::string geolocation_access_word(std::int32_t status);

// The four reads in order; the first that fails gives its message and the platform's text.
Outcome<LocationReading> read_native_location(const Geocoordinate& coordinate);

// Main thread.
void check_location_access(LocationSource& source, const Responder& responder);
void get_pending_locations(std::uint64_t after_sequence, const Responder& responder);
void acknowledge_locations(std::uint64_t sequence, const Responder& responder);

// Posts the request to the main thread and blocks this worker only until that job ran; the
// request's answer then comes through `done`, on the thread that completes it.
void request_location_access_on_main_thread(const LocationServices& services,
                                            std::function<void(Outcome<std::int32_t>)> done);

// Task-pool thread.
void request_location_access(const LocationServices& services, const Responder& responder);
void open_location_settings(const LocationServices& services, const Responder& responder);
void start_location_stream(const LocationServices& services, const Responder& responder);
// A page that goes (a reload, a lost web process) leaves the stream and its buffer as they are:
// the next page takes up what was not acknowledged, or stops the stream when it records nothing.
void stop_location_stream(const Responder& responder);
void get_current_location(const LocationServices& services, const Responder& responder);

// At the program's end, before the event hub goes: the pool finishes its jobs first (a start
// among them may store its stream), then the stream stops, as its handler emits through the
// hub. An access answer that comes later finds the pool shut and is dropped.
void shut_down_location(TaskPool& pool);

// The stream's position handler: never fails towards the source.
void on_position_changed(EventHub& events, const PositionChangedEventArgs* args);

// The running stream, process-wide.
struct LocationStream {
  std::shared_ptr<Geolocator> geolocator;
  std::int64_t token = 0;
};
using LocationStreamState = PoisonableLock<std::optional<LocationStream>>;
LocationStreamState& location_stream_state();

}  // namespace tamorlink
