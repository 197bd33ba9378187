/*
 * Answers the page's location commands by driving a LocationSource. A start asks for access on the
 * main thread, goes on in the task pool, registers a position handler and stores geolocator and
 * token in the process-wide stream state. The handler then puts readings into the LocationBuffer
 * and announces their numbers, and the page fetches and acknowledges them by further commands. A
 * single position takes the same access step but has a geolocator of its own and passes the buffer
 * by. Platform errors become the text of a failed answer, or a log line where no caller waits.
 */
#include "location_commands.hpp"

#include <future>
#include <mutex>

namespace tamorlink {
namespace {

constexpr std::int64_t kTicksAt1970 = 116444736000000000;
constexpr const char kStarterGone[] = "The page that started the location stream is gone.";

std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}
LocationLogSink& log_sink() {
  static LocationLogSink sink;
  return sink;
}

// The sink runs with the mutex held, so it must neither log through here nor replace the sink.
// Without a sink the message is dropped.
void log_error(const std::string& message) {
  std::lock_guard lock(log_mutex());
  if (log_sink()) log_sink()(kLocationLogTarget, message);
}

std::string not_allowed(std::int32_t status) {
  return "Location access is not allowed: GeolocationAccessStatus(" + std::to_string(status) + ")";
}

template <class F>
void answering(const Responder& responder, F body) {
  try {
    body();
  } catch (const std::exception& e) {
    responder.fail(e.what());
  }
}

// The access answer, back on the task pool. It may come after the end, when the pool is shut:
// then it is dropped, and the call's answer with it.
void with_access(const LocationServices& services, std::function<void(Outcome<std::int32_t>)> then) {
  request_location_access_on_main_thread(services, [pool = services.pool.handle(), then = std::move(then)](Outcome<std::int32_t> status) {
    pool.spawn([then, status = std::move(status)] { then(status); });
  });
}

// Steps after the access answer; the state lock is not held while the geolocator is set up.
// Whatever this start made and did not store is released before the answer goes out.
Failure set_up_stream(const LocationServices& services, const Outcome<std::int32_t>& status) {
  if (!status) return status.error;
  if (*status.value != kAccessAllowed) return not_allowed(*status.value);
  // Comes before the handler is registered: afterwards it would wipe positions this stream had
  // already buffered.
  LocationBuffer::instance().reset();

  auto created = services.source.create_geolocator();
  if (!created) return "Failed to create geolocator: " + created.error;
  std::shared_ptr<Geolocator> geolocator = std::move(*created.value);
  if (auto failed = geolocator->set_desired_accuracy_high()) return "Failed to set desired accuracy: " + *failed;
  // Set before the handler is added, because ReplayGeolocator copies the interval into the emitter
  // at registration and a later change would not reach it.
  if (auto failed = geolocator->set_report_interval(1000)) return "Failed to set location report interval: " + *failed;
  if (auto failed = geolocator->set_movement_threshold(0.0))
    return "Failed to set location movement threshold: " + *failed;
  // The handler outlives this task and its copy of `services`, so it captures the hub's address
  // alone. The hub must stay alive until the handler is removed.
  EventHub* events = &services.events;
  auto token = geolocator->add_position_changed(
      [events](const PositionChangedEventArgs* args) { on_position_changed(*events, args); });
  if (!token) return "Failed to register position listener: " + token.error;

  try {
    // Positions may already be arriving here, before the stream is stored. The page check, the
    // test for a stream and the store share one lock, so two starts that finish together cannot
    // both store.
    auto state = location_stream_state().lock();
    // The page went while access was asked: no page is left to take this stream up.
    if (services.events.page(services.window) != services.page) {
      geolocator->remove_position_changed(*token.value);
      return std::string(kStarterGone);
    }
    if (!state->has_value()) {
      *state = LocationStream{std::move(geolocator), *token.value};
      return std::nullopt;
    }
    // Another start stored its stream meanwhile: that one stays.
    if (auto failed = geolocator->remove_position_changed(*token.value))
      return "Failed to clean up duplicate position listener: " + *failed;
  } catch (const LockPoisoned& e) {
    // Nothing was stored, so no later stop could remove this handler. The lock's message is the
    // answer, whatever the removal returns.
    geolocator->remove_position_changed(*token.value);
    return std::string(e.what());
  }
  return std::nullopt;
}

void finish_start(const LocationServices& services, const Responder& responder, const Outcome<std::int32_t>& status) {
  // The locals of set_up_stream end with its return, so a geolocator it did not store is gone
  // before either answer is sent.
  if (auto failed = set_up_stream(services, status)) return responder.fail(*failed);
  responder.ok(nullptr);
}

}  // namespace

void set_location_log_sink(LocationLogSink sink) {
  std::lock_guard lock(log_mutex());
  log_sink() = std::move(sink);
}

// The numbers mean different things in the two enums: 1 is "not-declared" here and "allowed" in
// geolocation_access_word. A number outside the enum gives "unknown", not an error.
std::string capability_access_word(std::int32_t status) {
  switch (status) {
    case kDeniedBySystem: return "denied-by-system";
    case kNotDeclaredByApp: return "not-declared";
    case kDeniedByUser: return "denied-by-user";
    case kUserPromptRequired: return "prompt-required";
    case kCapabilityAllowed: return "allowed";
    default: return "unknown";
  }
}

std::string geolocation_access_word(std::int32_t status) {
  switch (status) {
    case kAccessUnspecified: return "unspecified";
    case kAccessAllowed: return "allowed";
    case kAccessDenied: return "denied";
    default: return "unknown";
  }
}

Outcome<LocationReading> read_native_location(const Geocoordinate& coordinate) {
  using Result = Outcome<LocationReading>;
  const auto point = coordinate.point();
  if (!point) return Result::fail("Failed to read geo point: " + point.error);
  const auto position = (*point.value)->position();
  if (!position) return Result::fail("Failed to read geo position: " + position.error);
  const auto stamp = coordinate.timestamp();
  if (!stamp) return Result::fail("Failed to read location timestamp: " + stamp.error);
  const auto accuracy = coordinate.accuracy();
  if (!accuracy) return Result::fail("Failed to read location accuracy: " + accuracy.error);
  // Wide arithmetic so no platform value overflows; the quotient truncates toward zero.
  const __int128 since_1970 = static_cast<__int128>(*stamp.value) - kTicksAt1970;
  LocationReading reading;
  // A stamp 15000 ticks of 100 ns after kTicksAt1970 gives 1 ms, one 15000 ticks before it gives
  // -1.
  reading.timestamp = static_cast<std::int64_t>(since_1970 / 10000);
  reading.latitude = position.value->latitude;
  reading.longitude = position.value->longitude;
  reading.accuracy = *accuracy.value;
  return Result::ok(reading);
}

LocationStreamState& location_stream_state() {
  static LocationStreamState state{kStreamPoisoned};
  return state;
}

// A refused capability is still a successful answer, given as its word; the call fails only when
// the status cannot be read.
void check_location_access(LocationSource& source, const Responder& responder) {
  const auto status = source.capability_status();
  if (!status) return responder.fail("Failed to check location capability access: " + status.error);
  responder.ok(capability_access_word(*status.value));
}

void get_pending_locations(std::uint64_t after_sequence, const Responder& responder) {
  answering(responder, [&] {
    // `pending` returns copies, so the JSON is built without the buffer lock. With 600 records
    // waiting, a page needs three calls, of 256, 256 and 88, each passing the last number it got.
    const auto records = LocationBuffer::instance().pending(after_sequence);
    ordered_json out = ordered_json::array();
    for (const auto& record : records) out.push_back(location_record_json(record));
    responder.ok(std::move(out));
  });
}

void acknowledge_locations(std::uint64_t sequence, const Responder& responder) {
  answering(responder, [&] {
    LocationBuffer::instance().acknowledge(sequence);
    responder.ok(nullptr);
  });
}

void request_location_access_on_main_thread(const LocationServices& services,
                                            std::function<void(Outcome<std::int32_t>)> done) {
  using Handed = Outcome<Pending<std::int32_t>>;
  // Only the job holds the sending end: a job dropped unrun closes the channel.
  auto sender = std::make_shared<std::promise<Handed>>();
  std::future<Handed> receiver = sender->get_future();
  LocationSource* source = &services.source;
  const bool posted = services.platform.post_to_main([sender, source]() mutable {
    auto started = source->request_access();
    sender->set_value(started ? std::move(started) : Handed::fail("Failed to request location access: " + started.error));
  });
  // Gives up this thread's share of the promise. If it stayed, a job dropped unrun would leave the
  // `get` below waiting for ever.
  sender.reset();
  if (!posted)
    return done(Outcome<std::int32_t>::fail(
        "Failed to run location access request on main thread: the event loop no longer accepts jobs"));
  Handed handed;
  try {
    // Waits until request_access has returned, not until the user has chosen. On the main thread
    // it could wait for a job that this same thread has yet to run.
    handed = receiver.get();
  } catch (const std::future_error&) {
    return done(Outcome<std::int32_t>::fail(
        "Failed to receive location access request result: receiving on a closed channel"));
  }
  if (!handed) return done(Outcome<std::int32_t>::fail(handed.error));
  // With a request that is already complete, as ReplaySource's is, `done` runs right here, before
  // this function returns.
  handed.value->then([done = std::move(done)](Outcome<std::int32_t> status) {
    done(status ? std::move(status) : Outcome<std::int32_t>::fail("Failed to resolve location access: " + status.error));
  });
}

void request_location_access(const LocationServices& services, const Responder& responder) {
  request_location_access_on_main_thread(services, [responder](Outcome<std::int32_t> status) {
    if (!status) return responder.fail(status.error);
    responder.ok(geolocation_access_word(*status.value));
  });
}

void open_location_settings(const LocationServices& services, const Responder& responder) {
  if (auto failed = services.source.open_settings())
    return responder.fail("Failed to open Windows location settings: " + *failed);
  responder.ok(nullptr);
}

void start_location_stream(const LocationServices& services, const Responder& responder) {
  // The guard is a temporary that ends with the condition, so the lock is free while access is
  // asked. Two starts can both get past this test; set_up_stream decides between them under the
  // lock.
  try {
    // A running stream goes on with its buffer and numbering.
    if (location_stream_state().lock()->has_value()) return responder.ok(nullptr);
  } catch (const LockPoisoned& e) {
    return responder.fail(e.what());
  }
  // `services` is captured by value, as the caller's struct may be gone when the user answers;
  // what its references point to must still live.
  with_access(services, [services, responder](const Outcome<std::int32_t>& status) {
    answering(responder, [&] { finish_start(services, responder, status); });
  });
}

void stop_location_stream(const Responder& responder) {
  Failure removal;
  try {
    auto state = location_stream_state().lock();
    std::optional<LocationStream> stream = std::move(*state);
    // Moving from an optional leaves it engaged. Without this reset `has_value` would stay true
    // and later starts would answer that a stream runs.
    state->reset();
    if (stream) {
      // ReplayGeolocator waits here for a handler call under way to end, with the state lock held,
      // so on_position_changed must not take that lock.
      if (auto failed = stream->geolocator->remove_position_changed(stream->token))
        removal = "Failed to remove position listener: " + *failed;
      // Goes even when the removal failed, before the answer is sent. The state is already empty,
      // so a new start is possible, and the buffer keeps its records for the page to fetch.
      stream->geolocator.reset();
    }
  } catch (const LockPoisoned& e) {
    return responder.fail(e.what());
  }
  if (removal) return responder.fail(*removal);
  responder.ok(nullptr);
}

void shut_down_location(TaskPool& pool) {
  // In the other order a start still in the pool could store its stream after the stop, and
  // nothing would remove its handler.
  pool.shut();
  stop_location_stream(Responder());
}

namespace {

using SingleRequest = Outcome<Pending<std::shared_ptr<const Geoposition>>>;

// Hands the geolocator back through the parameter, also when a later step fails, so that the
// caller decides when it is released.
SingleRequest start_single(const LocationServices& services, const Outcome<std::int32_t>& status,
                           std::shared_ptr<Geolocator>& geolocator) {
  if (!status) return SingleRequest::fail(status.error);
  if (*status.value != kAccessAllowed) return SingleRequest::fail(not_allowed(*status.value));
  auto created = services.source.create_geolocator();
  if (!created) return SingleRequest::fail("Failed to create geolocator: " + created.error);
  geolocator = std::move(*created.value);
  if (auto failed = geolocator->set_desired_accuracy_high())
    return SingleRequest::fail("Failed to set desired accuracy: " + *failed);
  auto request = geolocator->get_geoposition();
  if (!request) return SingleRequest::fail("Failed to start geolocation request: " + request.error);
  return request;
}

Outcome<ordered_json> single_reading(const Outcome<std::shared_ptr<const Geoposition>>& position) {
  if (!position) return Outcome<ordered_json>::fail("Failed to get geolocation result: " + position.error);
  const auto coordinate = (*position.value)->coordinate();
  if (!coordinate) return Outcome<ordered_json>::fail("Failed to read coordinates: " + coordinate.error);
  const auto reading = read_native_location(**coordinate.value);
  if (!reading) return Outcome<ordered_json>::fail(reading.error);
  return Outcome<ordered_json>::ok(location_reading_json(*reading.value));
}

}  // namespace

void get_current_location(const LocationServices& services, const Responder& responder) {
  with_access(services, [services, responder](const Outcome<std::int32_t>& status) {
    // Copies of the callback share this one box, so emptying it releases the geolocator for all of
    // them before the answer, though a copy of the callback may still exist.
    auto geolocator = std::make_shared<std::shared_ptr<Geolocator>>();
    auto request = start_single(services, status, *geolocator);
    if (!request) {
      geolocator.reset();  // what the command made goes before the answer
      return responder.fail(request.error);
    }
    // The geolocator lives until its answer came.
    request.value->then([geolocator, responder](Outcome<std::shared_ptr<const Geoposition>> position) {
      auto answer = single_reading(position);
      geolocator->reset();
      if (!answer) return responder.fail(answer.error);
      responder.ok(std::move(*answer.value));
    });
  });
}

void on_position_changed(EventHub& events, const PositionChangedEventArgs* args) {
  // ReplaySource calls the handler from a plain std::thread, where an escaping exception would end
  // the program. Positions that cannot be read are dropped without a log line.
  try {
    if (!args) return;
    const auto position = args->position();
    if (!position) return;
    const auto coordinate = (*position.value)->coordinate();
    if (!coordinate) return;
    const auto reading = read_native_location(**coordinate.value);
    if (!reading) return;
    std::uint64_t sequence = 0;
    try {
      const auto appended = LocationBuffer::instance().add(*reading.value);
      sequence = appended.sequence;
      if (appended.first_loss)
        log_error("The location buffer is full (" + std::to_string(LocationBuffer::kMaxRecords) +
                  " positions): the oldest go first");
    } catch (const std::exception& e) {
      log_error(std::string("Failed to buffer native location: ") + e.what());
      return;
    }
    // The event carries just the number; the page fetches the position with get_pending_locations.
    // A failed emit loses no position, as the record stays in the buffer.
    if (auto failed = events.emit(kLocationEvent, sequence))
      log_error("Failed to emit location availability event: " + *failed);
  } catch (const std::exception& e) {
    log_error(std::string("Failed to handle a position: ") + e.what());
  } catch (...) {
    log_error("Failed to handle a position");
  }
}

}  // namespace tamorlink
