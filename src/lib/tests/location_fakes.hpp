/*
 * Lets tests run location code against a platform and a position source that obey fields set by
 * the test. Jobs posted to the platform run one at a time on its worker thread, in posting order.
 * The source hands out geolocators that write their registrations and applied settings back into
 * it, so it must outlive them. Pushed positions reach the handlers on yet another thread, off the
 * main loop. The source's mutex covers registrations, held requests and applied settings; the
 * plain failure fields are read without it, so set them before other threads call in.
 */
#pragma once
// A scripted location source and a main loop on a thread of its own, for the location commands.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "host_fakes.hpp"
#include "location_commands.hpp"

namespace tamorlink::fakes {

// Runs posted jobs on its own thread, as the event loop would; can refuse or drop them.
class LoopPlatform : public FakePlatform {
 public:
  // thread_ is declared last, so the mutex, queue and flags that run() uses exist before the
  // thread starts.
  LoopPlatform() : thread_([this] { run(); }) {}
  // The flag is set under the mutex so the worker cannot miss the wake-up between testing its
  // condition and going to sleep. The join also waits for jobs still queued.
  ~LoopPlatform() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool post_to_main(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    // Refusal is tested before dropping, so with both switches set the caller sees false.
    if (!accepting_jobs) return false;
    if (drop_jobs) return true;  // accepted, then dropped unrun
    jobs_.push_back(std::move(job));
    wake_.notify_all();
    return true;
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == thread_.get_id(); }

  std::atomic<bool> accepting_jobs{true};
  std::atomic<bool> drop_jobs{false};

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // The wait ended with nothing queued, so stopping_ must be set. Testing the queue rather
      // than the flag drains it first: with two jobs left at shutdown, both run before the return.
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // The mutex is not recursive, so a job that posts another job would deadlock if it ran under
      // the lock.
      lock.unlock();
      job();
      // Destroys the job's captures while the mutex is still free, since a destructor among them
      // could post too.
      job = nullptr;
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// A position whose reads fail where the script says.
struct ScriptedPosition final : Geoposition, Geocoordinate, Geopoint, std::enable_shared_from_this<ScriptedPosition> {
  LocationReading reading;
  std::int64_t ticks = 0;
  // Zero matches no step, so every read succeeds.
  int failing_read = 0;  // 1 point, 2 position, 3 timestamp, 4 accuracy, 5 coordinate
  std::string failure = "Unspecified error (0x80004005)";

  // Each getter passes its own step number, so at most one of the five fails. With failing_read at
  // 2, point() still succeeds and position() returns the failure text.
  template <class T>
  Outcome<T> read(int step, T value) const {
    return failing_read == step ? Outcome<T>::fail(failure) : Outcome<T>::ok(std::move(value));
  }
  // Returns this same object under another interface. shared_from_this() runs even when the step
  // is set to fail, so a shared_ptr must own the object, as scripted_position() arranges.
  Outcome<std::shared_ptr<const Geocoordinate>> coordinate() const override {
    return read<std::shared_ptr<const Geocoordinate>>(5, shared_from_this());
  }
  Outcome<std::shared_ptr<const Geopoint>> point() const override {
    return read<std::shared_ptr<const Geopoint>>(1, shared_from_this());
  }
  Outcome<BasicGeoposition> position() const override {
    return read<BasicGeoposition>(2, {reading.latitude, reading.longitude, 0});
  }
  Outcome<std::int64_t> timestamp() const override { return read<std::int64_t>(3, ticks); }
  Outcome<double> accuracy() const override { return read<double>(4, reading.accuracy); }
};

inline std::shared_ptr<ScriptedPosition> scripted_position(LocationReading reading, int failing_read = 0) {
  auto p = std::make_shared<ScriptedPosition>();
  p->reading = reading;
  // Scales and shifts the reading's timestamp into ticks: 1000 becomes 116444736010000000. Code
  // that subtracts the offset and divides by 10000 gets 1000 back.
  p->ticks = reading.timestamp * 10000 + 116444736000000000;
  p->failing_read = failing_read;
  return p;
}

struct ScriptedArgs final : PositionChangedEventArgs {
  std::shared_ptr<const Geoposition> position_;
  // Wins over position_. With neither set, position() succeeds and carries a null pointer.
  bool fails = false;
  Outcome<std::shared_ptr<const Geoposition>> position() const override {
    return fails ? Outcome<std::shared_ptr<const Geoposition>>::fail("Catastrophic failure (0x8000FFFF)")
                 : Outcome<std::shared_ptr<const Geoposition>>::ok(position_);
  }
};

// Declared ahead because the two classes need each other: the source constructs geolocators
// inline, and the geolocator bodies use the source's fields, so they follow it below.
class ScriptedSource;

class ScriptedGeolocator final : public Geolocator {
 public:
  explicit ScriptedGeolocator(ScriptedSource& source);
  ~ScriptedGeolocator() override;
  Failure set_desired_accuracy_high() override;
  Failure set_report_interval(std::uint32_t milliseconds) override;
  Failure set_movement_threshold(double metres) override;
  Outcome<std::int64_t> add_position_changed(PositionChangedHandler handler) override;
  Failure remove_position_changed(std::int64_t token) override;
  Outcome<Pending<std::shared_ptr<const Geoposition>>> get_geoposition() override;

 private:
  ScriptedSource& source_;
};

// Every call can fail on demand; it counts live geolocators and registrations and pushes
// positions to the registered handlers from a thread of its own.
class ScriptedSource final : public LocationSource {
 public:
  Outcome<std::int32_t> capability_status() override {
    if (!capability_failure.empty()) return Outcome<std::int32_t>::fail(capability_failure);
    return Outcome<std::int32_t>::ok(capability);
  }
  Outcome<Pending<std::int32_t>> request_access() override {
    // Counted before the failure test, so requests that fail to start are included.
    ++access_requests;
    if (!request_failure.empty()) return Outcome<Pending<std::int32_t>>::fail(request_failure);
    Pending<std::int32_t> pending;
    std::lock_guard lock(mutex);
    // Holding takes precedence over resolve_failure, which takes precedence over grant. A held
    // request is returned unanswered and waits for complete_held(). resolve_failure differs from
    // request_failure in that the call itself succeeds and the error arrives through the pending.
    if (hold_access) held_access.push_back(pending);
    else if (!resolve_failure.empty()) pending.complete(Outcome<std::int32_t>::fail(resolve_failure));
    else pending.complete(Outcome<std::int32_t>::ok(grant));
    return Outcome<Pending<std::int32_t>>::ok(pending);
  }
  Outcome<std::shared_ptr<Geolocator>> create_geolocator() override {
    if (failing == "create") return Outcome<std::shared_ptr<Geolocator>>::fail(failure);
    return Outcome<std::shared_ptr<Geolocator>>::ok(std::make_shared<ScriptedGeolocator>(*this));
  }
  Failure open_settings() override {
    ++settings_opened;
    if (!settings_failure.empty()) return settings_failure;
    // Acts as if the user had switched location on, so the next capability_status() reports
    // allowed. A failed opening leaves the capability as it was.
    capability = kCapabilityAllowed;
    return std::nullopt;
  }

  // Calls every registered handler, from a thread of its own, with each of `args` in turn.
  void push(const std::vector<const PositionChangedEventArgs*>& args) {
    // Handlers are called from a copy, without the mutex, so they may add or remove registrations
    // themselves. One removed during the push is still called for the remaining args.
    std::vector<PositionChangedHandler> handlers;
    {
      std::lock_guard lock(mutex);
      for (auto& [token, h] : registrations) handlers.push_back(h);
    }
    // Joining at once keeps the captured references valid and means all handlers have returned
    // when push() does. It also lets push_reading() pass args from its own stack.
    std::thread([&] {
      for (const auto* a : args)
        for (auto& h : handlers) h(a);
    }).join();
  }
  void push_reading(const LocationReading& reading) {
    const auto position = scripted_position(reading);
    ScriptedArgs args;
    args.position_ = position;
    push({&args});
  }
  void complete_held(std::int32_t status) {
    std::vector<Pending<std::int32_t>> held;
    {
      std::lock_guard lock(mutex);
      // Taking the list out under the lock and completing it afterwards lets whatever reacts to
      // the answer call the source again. A second call finds nothing to complete.
      held.swap(held_access);
    }
    for (auto& p : held) p.complete(Outcome<std::int32_t>::ok(status));
  }
  std::size_t registration_count() {
    std::lock_guard lock(mutex);
    return registrations.size();
  }

  std::int32_t capability = kUserPromptRequired;
  std::string capability_failure;
  std::int32_t grant = kAccessAllowed;
  std::string request_failure, resolve_failure, settings_failure;
  bool hold_access = false;
  std::string failing;  // "create", "accuracy", "interval", "threshold", "register", "remove", "position"
  std::string failure = "Access is denied. (0x80070005)";
  std::atomic<int> access_requests{0}, settings_opened{0}, live_geolocators{0};
  // Successful settings only, in call order.
  std::vector<std::string> settings_applied;
  std::shared_ptr<const Geoposition> single;  // the answer of get_geoposition

  std::mutex mutex;
  std::map<std::int64_t, PositionChangedHandler> registrations;
  std::int64_t last_token = 0;
  std::vector<Pending<std::int32_t>> held_access;
};

inline ScriptedGeolocator::ScriptedGeolocator(ScriptedSource& source) : source_(source) { ++source_.live_geolocators; }
inline ScriptedGeolocator::~ScriptedGeolocator() { --source_.live_geolocators; }
inline Failure ScriptedGeolocator::set_desired_accuracy_high() {
  if (source_.failing == "accuracy") return source_.failure;
  std::lock_guard lock(source_.mutex);
  source_.settings_applied.push_back("accuracy high");
  return std::nullopt;
}
inline Failure ScriptedGeolocator::set_report_interval(std::uint32_t milliseconds) {
  if (source_.failing == "interval") return source_.failure;
  std::lock_guard lock(source_.mutex);
  source_.settings_applied.push_back("interval " + std::to_string(milliseconds));
  return std::nullopt;
}
inline Failure ScriptedGeolocator::set_movement_threshold(double metres) {
  if (source_.failing == "threshold") return source_.failure;
  std::lock_guard lock(source_.mutex);
  // std::to_string prints a double with six decimals, so 10 is recorded as "threshold 10.000000".
  source_.settings_applied.push_back("threshold " + std::to_string(metres));
  return std::nullopt;
}
inline Outcome<std::int64_t> ScriptedGeolocator::add_position_changed(PositionChangedHandler handler) {
  if (source_.failing == "register") return Outcome<std::int64_t>::fail(source_.failure);
  std::lock_guard lock(source_.mutex);
  // Tokens start at 1 and are not reused after a removal, because last_token only grows.
  source_.registrations[++source_.last_token] = std::move(handler);
  return Outcome<std::int64_t>::ok(source_.last_token);
}
inline Failure ScriptedGeolocator::remove_position_changed(std::int64_t token) {
  std::lock_guard lock(source_.mutex);
  // Erases before testing for the scripted failure, so the handler is gone even when an error is
  // returned. An unknown token erases nothing and still counts as success.
  source_.registrations.erase(token);
  if (source_.failing == "remove") return source_.failure;
  return std::nullopt;
}
inline Outcome<Pending<std::shared_ptr<const Geoposition>>> ScriptedGeolocator::get_geoposition() {
  using Single = Outcome<std::shared_ptr<const Geoposition>>;
  // "single-start" fails the call itself, while "single" lets it succeed and puts the error in the
  // pending, which is already completed on return.
  if (source_.failing == "single-start") return Outcome<Pending<std::shared_ptr<const Geoposition>>>::fail(source_.failure);
  Pending<std::shared_ptr<const Geoposition>> pending;
  if (source_.failing == "single") pending.complete(Single::fail(source_.failure));
  else pending.complete(Single::ok(source_.single));
  return Outcome<Pending<std::shared_ptr<const Geoposition>>>::ok(pending);
}

}  // namespace tamorlink::fakes
