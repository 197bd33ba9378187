/*
 * Brings the GeoClue service on the system bus behind the location interfaces. A Session runs one
 * Client on its own thread; a location signal there leads to a read of the announced object, and
 * the result goes to a callback. Subscriptions keep their session until removed, a single position
 * uses a short one, and an access request starts a Client just to learn the answer. ServiceWatch
 * reads availability in the background. The bus calls block, so they run on threads of their own,
 * though subscribing waits for the set-up and removing waits for the session's end.
 */
#include "geoclue_source.hpp"

#include <gio/gio.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "fixed_position.hpp"
#include "platform_error.hpp"

namespace tamorlink {
namespace {

constexpr char kService[] = "org.freedesktop.GeoClue2";
constexpr char kManagerPath[] = "/org/freedesktop/GeoClue2/Manager";
constexpr char kManager[] = "org.freedesktop.GeoClue2.Manager";
constexpr char kClient[] = "org.freedesktop.GeoClue2.Client";
constexpr char kLocation[] = "org.freedesktop.GeoClue2.Location";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr guint32 kAccuracyExact = 8;
// The limit holds for one call. Setting up a client takes six (GetClient, four properties, Start),
// so a slow service can hold up a set-up for nearly 6 × 25 = 150 s.
constexpr int kCallTimeoutMs = 25'000;
// 1601 to 1970 is 11,644,473,600 s, times 10,000,000 ticks of 100 ns.
constexpr std::int64_t kTicksAt1970 = 116444736000000000;
// These codes are HRESULT values, passed to platform_error_text along with the message.
constexpr std::uint32_t kAccessDeniedCode = 0x80070005u;
constexpr std::uint32_t kFailureCode = 0x80004005u;
constexpr std::uint32_t kTimedOutCode = 0x800705B4u;
constexpr std::uint32_t kNotFoundCode = 0x80070002u;
// Counted from the end of the session's set-up, not from the request.
constexpr auto kSingleLimit = std::chrono::seconds(30);

struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// A D-Bus failure as a host message part; whether the service refused access.
struct CallError {
  std::string text;
  bool access_denied = false;
};

// Takes ownership of `error`, which must not be null, and frees it. Stripping removes the D-Bus
// error name from the front of the message only, so the code can still be matched.
CallError error_of(GError* error) {
  CallError out;
  out.access_denied = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED);
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  out.text = platform_error_text(error->message ? error->message : "", out.access_denied ? kAccessDeniedCode : kFailureCode);
  g_error_free(error);
  return out;
}

struct Bus {
  GDBusConnection* connection = nullptr;
  ~Bus() {
    if (connection) g_object_unref(connection);
  }
};

// GLib hands out one shared system bus connection per process; a Bus holds one reference to it.
// `failure` may be null here, unlike in call().
Outcome<std::shared_ptr<Bus>> system_bus(CallError* failure = nullptr, GCancellable* cancellable = nullptr) {
  GError* error = nullptr;
  auto bus = std::make_shared<Bus>();
  bus->connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, cancellable, &error);
  if (!bus->connection) {
    CallError e = error_of(error);
    if (failure) *failure = e;
    return Outcome<std::shared_ptr<Bus>>::fail(e.text);
  }
  return Outcome<std::shared_ptr<Bus>>::ok(bus);
}

// A call to the service; null with `failure` set when it failed. Takes `parameters` (floating).
Variant call(GDBusConnection* bus, const std::string& path, const char* interface, const char* method, GVariant* parameters,
             const GVariantType* reply, CallError* failure, GCancellable* cancellable = nullptr) {
  GError* error = nullptr;
  GVariant* result = g_dbus_connection_call_sync(bus, kService, path.c_str(), interface, method, parameters, reply,
                                                 G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, &error);
  // `failure` is written on failure only, so the text of an earlier step survives later successes.
  if (!result) *failure = error_of(error);
  return Variant(result);
}

Variant get_property(GDBusConnection* bus, const std::string& path, const char* interface, const char* name, CallError* failure,
                     GCancellable* cancellable = nullptr) {
  Variant reply =
      call(bus, path, kProperties, "Get", g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), failure, cancellable);
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // The unpacked value has its own reference and stays valid after the reply is released.
  g_variant_get(reply.get(), "(v)", &value);
  return Variant(value);
}

bool set_property(GDBusConnection* bus, const std::string& path, const char* name, GVariant* value, CallError* failure) {
  // Sets properties of the Client interface only. Success is an empty reply, which is still a
  // non-null variant.
  return call(bus, path, kProperties, "Set", g_variant_new("(ssv)", kClient, name, value), nullptr, failure) != nullptr;
}

struct Settings {
  bool exact = false;
  std::uint32_t interval_ms = 1000;
  double movement_m = 0;
};

// A GeoClue client of ours, stopped and deleted when it goes.
class Client {
 public:
  static Outcome<std::unique_ptr<Client>> create(std::shared_ptr<Bus> bus, const std::string& desktop_id, const Settings& settings,
                                                 CallError* failure) {
    Variant reply = call(bus->connection, kManagerPath, kManager, "GetClient", nullptr, G_VARIANT_TYPE("(o)"), failure);
    if (!reply) return Outcome<std::unique_ptr<Client>>::fail(failure->text);
    // "&o" borrows the string from the reply; the Client below copies it.
    const gchar* path = nullptr;
    g_variant_get(reply.get(), "(&o)", &path);
    // Wrapped before the properties are set: if one fails, the destructor still deletes the client
    // at the service.
    auto client = std::unique_ptr<Client>(new Client(std::move(bus), path));
    GDBusConnection* c = client->bus_->connection;
    // Set before Start, and the chain stops at the first failure, whose text is returned. The time
    // threshold is in whole seconds, so 1500 ms becomes 1 and 999 ms becomes 0. The distance is
    // rounded to whole metres, so 2.5 becomes 3, and a negative one becomes 0.
    const bool configured =
        set_property(c, client->path_, "DesktopId", g_variant_new_string(desktop_id.c_str()), failure) &&
        set_property(c, client->path_, "RequestedAccuracyLevel", g_variant_new_uint32(settings.exact ? kAccuracyExact : 4), failure) &&
        set_property(c, client->path_, "TimeThreshold", g_variant_new_uint32(settings.interval_ms / 1000), failure) &&
        set_property(c, client->path_, "DistanceThreshold",
                     g_variant_new_uint32(static_cast<guint32>(std::lround(std::max(0.0, settings.movement_m)))), failure);
    if (!configured) return Outcome<std::unique_ptr<Client>>::fail(failure->text);
    return Outcome<std::unique_ptr<Client>>::ok(std::move(client));
  }

  // DeleteClient is sent even if the client was not started. Both calls block, and their failures
  // are dropped because a destructor has no one to report to.
  ~Client() {
    CallError ignored;
    if (started_) call(bus_->connection, path_, kClient, "Stop", nullptr, nullptr, &ignored);
    call(bus_->connection, kManagerPath, kManager, "DeleteClient", g_variant_new("(o)", path_.c_str()), nullptr, &ignored);
  }

  bool start(CallError* failure) {
    started_ = call(bus_->connection, path_, kClient, "Start", nullptr, nullptr, failure) != nullptr;
    return started_;
  }

  const std::string& path() const { return path_; }
  GDBusConnection* connection() const { return bus_->connection; }

 private:
  Client(std::shared_ptr<Bus> bus, std::string path) : bus_(std::move(bus)), path_(std::move(path)) {}
  std::shared_ptr<Bus> bus_;
  std::string path_;
  bool started_ = false;
};

std::int64_t now_ticks() {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return kTicksAt1970 + us * 10;
}

// The location object GeoClue announced, read whole.
Outcome<std::shared_ptr<const FixedCoordinate>> read_location(GDBusConnection* bus, const std::string& path) {
  // One GetAll takes the values from a single reply, where separate calls could each fail or mix
  // states.
  CallError failure;
  Variant reply = call(bus, path, kProperties, "GetAll", g_variant_new("(s)", kLocation), G_VARIANT_TYPE("(a{sv})"), &failure);
  if (!reply) return Outcome<std::shared_ptr<const FixedCoordinate>>::fail(failure.text);
  Variant all(g_variant_get_child_value(reply.get(), 0));
  // A property that is missing or has another type leaves its NaN in place, and the read still
  // succeeds.
  double latitude = NAN, longitude = NAN, accuracy = NAN;
  guint64 seconds = 0, micros = 0;
  g_variant_lookup(all.get(), "Latitude", "d", &latitude);
  g_variant_lookup(all.get(), "Longitude", "d", &longitude);
  g_variant_lookup(all.get(), "Accuracy", "d", &accuracy);
  // The stamp is seconds and microseconds since 1970: (1, 500000) gives 116444736000000000 +
  // 10,000,000 + 5,000,000 = 116444736015000000. Without a stamp the current time is used.
  const bool stamped = g_variant_lookup(all.get(), "Timestamp", "(tt)", &seconds, &micros);
  const std::int64_t ticks = stamped ? kTicksAt1970 + static_cast<std::int64_t>(seconds) * 10'000'000 + static_cast<std::int64_t>(micros) * 10
                                     : now_ticks();
  return Outcome<std::shared_ptr<const FixedCoordinate>>::ok(std::make_shared<const FixedCoordinate>(latitude, longitude, accuracy, ticks));
}

// A client of its own on a thread of its own, whose main context receives GeoClue's signals;
// each announced location goes to `on_location`. Ends with its loop.
class Session {
 public:
  using OnLocation = std::function<void(Outcome<std::shared_ptr<const FixedCoordinate>>)>;

  // Set up on the session's thread; the failure of any set-up step is the result.
  static Outcome<std::unique_ptr<Session>> open(const std::string& desktop_id, const Settings& settings, OnLocation on_location) {
    // The thread keeps the bare pointer. Moving the unique_ptr later does not move the session, so
    // the pointer stays good.
    auto session = std::unique_ptr<Session>(new Session(std::move(on_location)));
    std::promise<Failure> ready;
    auto started = ready.get_future();
    session->thread_ = std::thread([s = session.get(), desktop_id, settings, ready = std::move(ready)]() mutable {
      s->run(desktop_id, settings, ready);
    });
    // Blocks until run() has reported. After a failure run() has released the context and the
    // loop; joining here makes the destructor return before it touches them.
    if (Failure failed = started.get()) {
      session->thread_.join();
      return Outcome<std::unique_ptr<Session>>::fail(*failed);
    }
    return Outcome<std::unique_ptr<Session>>::ok(std::move(session));
  }

  ~Session() {
    if (!thread_.joinable()) return;
    // The quit goes through the context because run() reports success before it enters the loop. A
    // direct quit in that gap would be lost, while a queued one is dispatched once the loop runs.
    g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_);
    // Waits for a callback in progress and for the client's removal. It must not run on the
    // session's own thread, which cannot join itself.
    thread_.join();
  }

  GMainContext* context() const { return context_; }
  GMainLoop* loop() const { return loop_; }

 private:
  // Both are created on the opening thread and released at the end of run() on the session's
  // thread.
  explicit Session(OnLocation on_location) : on_location_(std::move(on_location)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
  }

  void run(const std::string& desktop_id, const Settings& settings, std::promise<Failure>& ready) {
    // Must come before the subscription: GDBus delivers signals to the context that is the
    // thread's default at the time of subscribing.
    g_main_context_push_thread_default(context_);
    {
      CallError failure;
      auto bus = system_bus(&failure);
      std::unique_ptr<Client> client;
      if (bus) {
        auto created = Client::create(*bus.value, desktop_id, settings, &failure);
        if (created) client = std::move(*created.value);
      }
      guint subscription = 0;
      if (client) {
        // Subscribed before Start so that the first location is not missed, and filtered by the
        // client's path so that signals for other clients stay out.
        subscription = g_dbus_connection_signal_subscribe(client->connection(), kService, kClient, "LocationUpdated", client->path().c_str(),
                                                          nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_signal, this, nullptr);
      }
      if (!client || !client->start(&failure)) {
        if (subscription) g_dbus_connection_signal_unsubscribe(client->connection(), subscription);
        // The client is removed before the failure is reported, so it is gone from the service
        // when open() returns.
        client.reset();
        ready.set_value(failure.text);
      } else {
        // Signals that arrive before the loop runs wait in the context.
        ready.set_value(std::nullopt);
        g_main_loop_run(loop_);
        g_dbus_connection_signal_unsubscribe(client->connection(), subscription);
        client.reset();
      }
    }
    g_main_context_pop_thread_default(context_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  static void on_signal(GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer self) {
    const gchar* old_path = nullptr;
    const gchar* new_path = nullptr;
    // g_variant_get needs a matching type, so a signal of another shape is dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) return;
    g_variant_get(parameters, "(&o&o)", &old_path, &new_path);
    // The read blocks this session's loop, so later signals queue and the callbacks of one session
    // do not overlap.
    static_cast<Session*>(self)->on_location_(read_location(connection, new_path));
  }

  OnLocation on_location_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// Settings apply to sessions opened after they were set; a running session keeps the copy it
// started with.
class GeoClueGeolocator final : public Geolocator {
 public:
  explicit GeoClueGeolocator(std::string desktop_id) : desktop_id_(std::move(desktop_id)) {}

  Failure set_desired_accuracy_high() override {
    std::lock_guard lock(mutex_);
    settings_.exact = true;
    return std::nullopt;
  }
  Failure set_report_interval(std::uint32_t milliseconds) override {
    std::lock_guard lock(mutex_);
    settings_.interval_ms = milliseconds;
    return std::nullopt;
  }
  Failure set_movement_threshold(double metres) override {
    std::lock_guard lock(mutex_);
    settings_.movement_m = metres;
    return std::nullopt;
  }

  Outcome<std::int64_t> add_position_changed(PositionChangedHandler handler) override {
    // The lock is held for the copy only, as the set-up below can take long.
    const Settings settings = current_settings();
    // An unreadable location is a position whose reads fail: the handler decides.
    auto session = Session::open(desktop_id_, settings, [handler](Outcome<std::shared_ptr<const FixedCoordinate>> location) {
      if (!location) return handler(nullptr);
      const FixedPositionArgs args(*location.value);
      handler(&args);
    });
    if (!session) return Outcome<std::int64_t>::fail(session.error);
    std::lock_guard lock(mutex_);
    // Tokens count up from 1. The session already runs, so the handler may be called before the
    // caller has its token.
    sessions_[++last_token_] = std::move(*session.value);
    return Outcome<std::int64_t>::ok(last_token_);
  }

  Failure remove_position_changed(std::int64_t token) override {
    // Declared outside the locked block so that it is destroyed after the unlock. Ending it joins
    // its thread, and a handler running there may need the same mutex. Once this returns, the
    // handler is not called again.
    std::unique_ptr<Session> session;
    {
      std::lock_guard lock(mutex_);
      const auto it = sessions_.find(token);
      // A token removed before ends here too.
      if (it == sessions_.end()) return platform_error_text("The parameter is incorrect.", 0x80070057u);
      session = std::move(it->second);
      sessions_.erase(it);
    }
    return std::nullopt;  // stopped as it goes
  }

  Outcome<Pending<std::shared_ptr<const Geoposition>>> get_geoposition() override {
    Pending<std::shared_ptr<const Geoposition>> pending;
    // Captures copies and not `this`, since the detached thread may outlive the geolocator.
    std::thread([desktop_id = desktop_id_, settings = current_settings(), pending] {
      auto first = std::make_shared<std::promise<Outcome<std::shared_ptr<const Geoposition>>>>();
      // Further locations can arrive before the session ends, and setting the promise a second
      // time would throw.
      auto once = std::make_shared<std::once_flag>();
      auto answer = first->get_future();
      auto session = Session::open(desktop_id, settings, [first, once](Outcome<std::shared_ptr<const FixedCoordinate>> location) {
        std::call_once(*once, [&] {
          first->set_value(location ? Outcome<std::shared_ptr<const Geoposition>>::ok(*location.value)
                                    : Outcome<std::shared_ptr<const Geoposition>>::fail(location.error));
        });
      });
      if (!session) {
        pending.complete(Outcome<std::shared_ptr<const Geoposition>>::fail(session.error));
        return;
      }
      if (answer.wait_for(kSingleLimit) != std::future_status::ready) {
        // The session ends before the result is given, so its client is gone by the time the
        // caller hears of the time-out. A location that comes in meanwhile is ignored.
        session.value->reset();
        pending.complete(Outcome<std::shared_ptr<const Geoposition>>::fail(platform_error_text("The operation timed out.", kTimedOutCode)));
        return;
      }
      session.value->reset();
      pending.complete(answer.get());
    }).detach();
    return Outcome<Pending<std::shared_ptr<const Geoposition>>>::ok(pending);
  }

 private:
  Settings current_settings() {
    std::lock_guard lock(mutex_);
    return settings_;
  }

  std::string desktop_id_;
  // Guards the settings, the token counter and the session map.
  std::mutex mutex_;
  Settings settings_;
  std::int64_t last_token_ = 0;
  std::map<std::int64_t, std::unique_ptr<Session>> sessions_;
};

// Whether the service is there and offers any accuracy: a call to it, which blocks for as long
// as the service takes (up to the call time-out) or until `cancellable` is cancelled.
bool service_offers_location(GCancellable* cancellable) {
  CallError failure;
  auto bus = system_bus(&failure, cancellable);
  if (!bus) return false;
  Variant level = get_property((*bus.value)->connection, kManagerPath, kManager, "AvailableAccuracyLevel", &failure, cancellable);
  // A failed call, a value of another type and level 0 all count as no location.
  return level && g_variant_is_of_type(level.get(), G_VARIANT_TYPE_UINT32) && g_variant_get_uint32(level.get()) != 0;
}

}  // namespace

// One reading at a time on a thread of its own: the first at creation, then one after each ask.
class GeoClueSource::ServiceWatch {
 public:
  ServiceWatch() : cancellable_(g_cancellable_new()), thread_([this] { run(); }) {}
  ~ServiceWatch() {
    {
      // Set under the lock, so run() cannot miss it between testing the flags and starting to
      // wait.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Breaks off a bus call in progress, which the join would otherwise wait for. The cancellable
    // is released after the join because the thread uses it.
    g_cancellable_cancel(cancellable_);
    wake_.notify_all();
    thread_.join();
    g_object_unref(cancellable_);
  }

  // The latest reading, none before the first one ended; asks for a fresh one.
  std::optional<bool> offers_location() {
    std::lock_guard lock(mutex_);
    // A flag and not a count: several asks during one reading lead to one more reading.
    wanted_ = true;
    wake_.notify_all();
    return offers_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || wanted_; });
      if (stopping_) return;
      // Cleared before the reading, so an ask made while it runs starts another. The lock is
      // released for the bus call, which keeps offers_location() from waiting on the service.
      wanted_ = false;
      lock.unlock();
      const bool offers = service_offers_location(cancellable_);
      lock.lock();
      // A reading broken off by the destructor comes back as false and is not stored.
      if (!stopping_) offers_ = offers;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  // Starts as true, so the first reading needs no ask.
  bool wanted_ = true;
  bool stopping_ = false;
  std::optional<bool> offers_;
  GCancellable* cancellable_;
  // Must stay the last member: members are initialised in this order, and run() uses the others as
  // soon as the thread starts.
  std::thread thread_;
};

// `denied_` is shared because a detached access request may still write to it after this object
// has gone.
GeoClueSource::GeoClueSource(std::string desktop_id)
    : desktop_id_(std::move(desktop_id)),
      denied_(std::make_shared<std::atomic<bool>>(false)),
      service_(std::make_unique<ServiceWatch>()) {}

// Defined here because destroying the unique_ptr needs the complete ServiceWatch.
GeoClueSource::~GeoClueSource() = default;

// Answers from the last reading and asks for the next, so a change in the service shows in a later
// call. A refusal counts only while the service offers a location.
Outcome<std::int32_t> GeoClueSource::capability_status() {
  const std::optional<bool> offers = service_->offers_location();
  // Not read yet: starting the stream is what will ask.
  if (!offers) return Outcome<std::int32_t>::ok(kUserPromptRequired);
  if (!*offers) return Outcome<std::int32_t>::ok(kDeniedBySystem);
  return Outcome<std::int32_t>::ok(denied_->load() ? kDeniedByUser : kCapabilityAllowed);
}

Outcome<Pending<std::int32_t>> GeoClueSource::request_access() {
  Pending<std::int32_t> pending;
  // Starting a client is what asks the user; the main thread does not wait for the answer.
  std::thread([desktop_id = desktop_id_, denied = denied_, pending] {
    CallError failure;
    auto bus = system_bus(&failure);
    if (!bus) {
      pending.complete(Outcome<std::int32_t>::fail(failure.text));
      return;
    }
    // Default settings will do, as no location is read. The client is stopped and deleted when the
    // lambda ends; only the outcome of Start matters.
    auto client = Client::create(*bus.value, desktop_id, Settings{}, &failure);
    if (client && (*client.value)->start(&failure)) {
      // Stored before the result is given, so a caller that then asks for the status sees the new
      // answer.
      denied->store(false);
      pending.complete(Outcome<std::int32_t>::ok(kAccessAllowed));
      return;
    }
    // Only a refusal counts as the answer "denied". Other errors fail the request and leave the
    // remembered answer as it was.
    if (failure.access_denied) {
      denied->store(true);
      pending.complete(Outcome<std::int32_t>::ok(kAccessDenied));
      return;
    }
    pending.complete(Outcome<std::int32_t>::fail(failure.text));
  }).detach();
  return Outcome<Pending<std::int32_t>>::ok(pending);
}

Outcome<std::shared_ptr<Geolocator>> GeoClueSource::create_geolocator() {
  return Outcome<std::shared_ptr<Geolocator>>::ok(std::make_shared<GeoClueGeolocator>(desktop_id_));
}

Failure GeoClueSource::open_settings() {
  // Returns an allocated full path, or null if the program is not found.
  gchar* panel = g_find_program_in_path("gnome-control-center");
  if (!panel) return platform_error_text("No location settings panel is installed.", kNotFoundCode);
  gchar* argv[] = {panel, const_cast<gchar*>("location"), nullptr};
  GError* error = nullptr;
  // Does not wait for the panel: success means that it was started. The path can be freed right
  // after the call.
  const gboolean launched = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  g_free(panel);
  if (!launched) {
    std::string text = platform_error_text(error->message ? error->message : "", kFailureCode);
    g_error_free(error);
    return text;
  }
  // The user may allow it there; the next request asks again.
  denied_->store(false);
  return std::nullopt;
}

}  // namespace tamorlink
