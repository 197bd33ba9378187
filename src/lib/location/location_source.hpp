#pragma once
// What the location commands need of a platform, in the terms of the Windows location API so
// that a Windows backend maps one to one: the capability, the access request, geolocators with
// their position events and single requests, positions whose every read can fail, and the
// settings page.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tamorlink {

// A value or the platform error text of the call that failed.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;

  static Outcome ok(T v) { return {std::move(v), {}}; }
  static Outcome fail(std::string text) { return {std::nullopt, std::move(text)}; }
  explicit operator bool() const { return value.has_value(); }
};

// Nothing, or the platform error text.
using Failure = std::optional<std::string>;

// An operation under way; its callback runs once, on whichever thread completes it (at once
// when it has already completed).
template <class T>
class Pending {
 public:
  using Callback = std::function<void(Outcome<T>)>;
  Pending() : state_(std::make_shared<State>()) {}

  void complete(Outcome<T> outcome) const {
    Callback callback;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->outcome) return;
      state_->outcome = std::move(outcome);
      callback = std::move(state_->callback);
    }
    if (callback) callback(*state_->outcome);
  }
  void then(Callback callback) const {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->outcome) {
        state_->callback = std::move(callback);
        return;
      }
    }
    callback(*state_->outcome);
  }

 private:
  struct State {
    std::mutex mutex;
    std::optional<Outcome<T>> outcome;
    Callback callback;
  };
  std::shared_ptr<State> state_;
};

// AppCapabilityAccessStatus
enum CapabilityAccess : std::int32_t {
  kDeniedBySystem = 0,
  kNotDeclaredByApp = 1,
  kDeniedByUser = 2,
  kUserPromptRequired = 3,
  kCapabilityAllowed = 4,
};
// GeolocationAccessStatus
enum GeolocationAccess : std::int32_t { kAccessUnspecified = 0, kAccessAllowed = 1, kAccessDenied = 2 };

struct BasicGeoposition {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
};

class Geopoint {
 public:
  virtual ~Geopoint() = default;
  virtual Outcome<BasicGeoposition> position() const = 0;
};

class Geocoordinate {
 public:
  virtual ~Geocoordinate() = default;
  virtual Outcome<std::shared_ptr<const Geopoint>> point() const = 0;
  virtual Outcome<std::int64_t> timestamp() const = 0;  // 100 ns intervals since 1601-01-01 UTC
  virtual Outcome<double> accuracy() const = 0;         // metres
};

class Geoposition {
 public:
  virtual ~Geoposition() = default;
  virtual Outcome<std::shared_ptr<const Geocoordinate>> coordinate() const = 0;
};

class PositionChangedEventArgs {
 public:
  virtual ~PositionChangedEventArgs() = default;
  virtual Outcome<std::shared_ptr<const Geoposition>> position() const = 0;
};

// Called on the source's own thread; `args` may be null.
using PositionChangedHandler = std::function<void(const PositionChangedEventArgs* args)>;

class Geolocator {
 public:
  virtual ~Geolocator() = default;
  virtual Failure set_desired_accuracy_high() = 0;
  virtual Failure set_report_interval(std::uint32_t milliseconds) = 0;
  virtual Failure set_movement_threshold(double metres) = 0;
  virtual Outcome<std::int64_t> add_position_changed(PositionChangedHandler handler) = 0;  // the token
  virtual Failure remove_position_changed(std::int64_t token) = 0;
  // One position; our backends give up after 30 s.
  virtual Outcome<Pending<std::shared_ptr<const Geoposition>>> get_geoposition() = 0;
};

class LocationSource {
 public:
  virtual ~LocationSource() = default;
  // The capability's state now; never asks the user.
  virtual Outcome<std::int32_t> capability_status() = 0;
  // Main thread: starts the request (which may ask the user) and returns at once.
  virtual Outcome<Pending<std::int32_t>> request_access() = 0;
  virtual Outcome<std::shared_ptr<Geolocator>> create_geolocator() = 0;
  // The desktop's location settings; the error is the system's text.
  virtual Failure open_settings() = 0;
};

}  // namespace tamorlink
