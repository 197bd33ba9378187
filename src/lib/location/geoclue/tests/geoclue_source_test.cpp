// The GeoClue source against a small GeoClue service of our own on a private bus: the manager,
// clients that stream numbered locations once started, and an agent's denial on demand.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "geoclue_source.hpp"

namespace tamorlink {
namespace {

using namespace std::chrono_literals;

// GDBus checks calls against this data: a method, property or signature not declared here gets an
// error reply and never reaches the handlers below. A new call therefore needs an entry here as
// well as a branch in a handler.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="org.freedesktop.GeoClue2.Manager">
    <method name="GetClient"><arg type="o" direction="out"/></method>
    <method name="DeleteClient"><arg type="o" direction="in"/></method>
    <property name="AvailableAccuracyLevel" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Client">
    <method name="Start"/>
    <method name="Stop"/>
    <signal name="LocationUpdated"><arg type="o"/><arg type="o"/></signal>
    <property name="DesktopId" type="s" access="readwrite"/>
    <property name="RequestedAccuracyLevel" type="u" access="readwrite"/>
    <property name="TimeThreshold" type="u" access="readwrite"/>
    <property name="DistanceThreshold" type="u" access="readwrite"/>
    <property name="Location" type="o" access="read"/>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Location">
    <property name="Latitude" type="d" access="read"/>
    <property name="Longitude" type="d" access="read"/>
    <property name="Accuracy" type="d" access="read"/>
    <property name="Timestamp" type="(tt)" access="read"/>
  </interface>
</node>)xml";

// Unix seconds. Location n is stamped n seconds after this plus 250'000 microseconds, so the first
// one reads 1'700'000'001.25 s.
constexpr std::uint64_t kFirstSecond = 1'700'000'000;

// The fake service: its own connection and main loop on a thread of its own.
class FakeGeoClue {
 public:
  // An `accuracy_level` of 0 means that no accuracy is on offer; `deny` makes each Start fail with
  // AccessDenied.
  explicit FakeGeoClue(std::string address, guint32 accuracy_level = 8, bool deny = false)
      : address_(std::move(address)), accuracy_level_(accuracy_level), deny_(deny) {
    std::promise<void> ready;
    auto up = ready.get_future();
    // Started in the body, once the members run() uses are initialised. `ready` is a local taken
    // by reference, so the constructor has to wait until run() has set it.
    thread_ = std::thread([this, &ready] { run(ready); });
    up.wait();
  }
  ~FakeGeoClue() {
    // The quit is queued on the fake's context and dispatched by its loop. Called directly, a quit
    // that came before g_main_loop_run would be lost and the join would never end.
    g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_);
    // run() closes the connection before the thread ends, which gives up the bus name, so the next
    // fake can take it.
    thread_.join();
  }

  std::vector<std::string> events() {
    // A copy is returned because the fake's thread may still be appending.
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool saw(const std::string& event) {
    const auto all = events();
    // Whole entries are compared, so a property write is found only with its value, as in
    // "TimeThreshold=2".
    return std::find(all.begin(), all.end(), event) != all.end();
  }
  // The manager's properties are answered only once released (or after 20 s), as by a
  // service that hangs.
  void hold_properties() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release_properties() {
    {
      // Changed under the mutex get_property waits with, so the release cannot fall between its
      // look at `holding_` and its going to sleep.
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    released_.notify_all();
  }

 private:
  // Owned by `clients_`. Its D-Bus object and its timer hold raw pointers to it, so both must be
  // gone before the entry is erased.
  struct Client {
    guint registration = 0;
    GSource* timer = nullptr;
    // Counts per client, so each client's first location is number 1, whatever other clients have
    // received.
    int emitted = 0;
    std::string path;
    FakeGeoClue* fake = nullptr;
  };

  static void stop_timer(Client& client) {
    // Stop and DeleteClient both come here for the same client, so a timer already gone, or never
    // started, is accepted.
    if (!client.timer) return;
    g_source_destroy(client.timer);
    // g_source_destroy only detaches the source from its context; this drops the reference kept
    // since its creation.
    g_source_unref(client.timer);
    client.timer = nullptr;
  }

  void note(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  void run(std::promise<void>& ready) {
    context_ = g_main_context_new();
    // Must come before the objects are registered: GDBus calls their handlers in the context that
    // is the thread's default at registration.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    // A connection of its own, so the source under test reaches the fake through the bus as it
    // would another process. The bus flag makes GDBus say Hello, without which the bus would not
    // serve it.
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(), GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(connection_, nullptr) << error->message;
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // Registered before the name is requested, so whoever sees the name appear also finds the
    // manager.
    register_object("/org/freedesktop/GeoClue2/Manager", "org.freedesktop.GeoClue2.Manager", this);
    GVariant* owned = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "RequestName", g_variant_new("(su)", "org.freedesktop.GeoClue2", 4u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    // Calls that arrive between this and the start of the loop wait in the context and are handled
    // once it runs.
    ready.set_value();
    g_main_loop_run(loop_);
    // The timers carry raw Client pointers and are stopped while the clients still exist.
    for (auto& [path, client] : clients_) stop_timer(*client);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(node_);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // One vtable serves three kinds of object, and `data` differs for each: the FakeGeoClue for the
  // manager, the Client for a client, and the address of `self_` for a location. The handlers must
  // pick the matching cast from the method name or the path.
  guint register_object(const std::string& path, const char* interface, gpointer data) {
    static const GDBusInterfaceVTable vtable = {&FakeGeoClue::method_call, &FakeGeoClue::get_property, &FakeGeoClue::set_property, {}};
    return g_dbus_connection_register_object(connection_, path.c_str(), g_dbus_node_info_lookup_interface(node_, interface), &vtable, data,
                                             nullptr, nullptr);
  }

  static FakeGeoClue* fake_of(const gchar* path, gpointer data) {
    return std::string(path) == "/org/freedesktop/GeoClue2/Manager" ? static_cast<FakeGeoClue*>(data)
           : std::string(path).find("/Client/") != std::string::npos ? static_cast<Client*>(data)->fake
                                                                   : *static_cast<FakeGeoClue**>(data);
  }

  static void method_call(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
    const std::string name = method;
    // Only the manager's interface declares GetClient and DeleteClient, so `data` is the fake in
    // these two branches and a Client after them.
    if (name == "GetClient") {
      auto* fake = static_cast<FakeGeoClue*>(data);
      auto client = std::make_unique<Client>();
      client->fake = fake;
      client->path = "/org/freedesktop/GeoClue2/Client/" + std::to_string(++fake->last_client_);
      // The raw pointer stays good when the unique_ptr moves into the map below, since the Client
      // itself does not move.
      client->registration = fake->register_object(client->path, "org.freedesktop.GeoClue2.Client", client.get());
      fake->note("GetClient");
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", client->path.c_str()));
      // Storing it after the reply loses nothing: a call on the new client is handled on this same
      // thread, after this method returns.
      fake->clients_[client->path] = std::move(client);
      return;
    }
    if (name == "DeleteClient") {
      auto* fake = static_cast<FakeGeoClue*>(data);
      const gchar* which = nullptr;
      // "&o" borrows the string from `parameters`, so it is not freed.
      g_variant_get(parameters, "(&o)", &which);
      const auto it = fake->clients_.find(which);
      // An unknown path is still noted and answered with success.
      if (it != fake->clients_.end()) {
        // Timer first, then the D-Bus object, then the Client both point to.
        stop_timer(*it->second);
        g_dbus_connection_unregister_object(fake->connection_, it->second->registration);
        fake->clients_.erase(it);
      }
      fake->note("DeleteClient");
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    auto* client = static_cast<Client*>(data);
    FakeGeoClue* fake = client->fake;
    (void)path;
    if (name == "Start") {
      // Noted before the denial is looked at, so a refused Start shows in the events too.
      fake->note("Start");
      if (fake->deny_) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "The agent refused.");
        return;
      }
      // On the fake's own context: g_timeout_add would use the default one, which nothing runs.
      client->timer = g_timeout_source_new(40);
      g_source_set_callback(client->timer, &FakeGeoClue::emit, client, nullptr);
      // The context takes its own reference; the one held in `client->timer` is left for
      // stop_timer.
      g_source_attach(client->timer, fake->context_);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "Stop") {
      fake->note("Stop");
      stop_timer(*client);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  // A new location object each time, as GeoClue does.
  static gboolean emit(gpointer data) {
    auto* client = static_cast<Client*>(data);
    FakeGeoClue* fake = client->fake;
    const int n = ++client->emitted;
    // Paths are numbered across all clients while n counts within one, so `locations_` keeps the n
    // belonging to each path.
    const std::string path = "/org/freedesktop/GeoClue2/Location/" + std::to_string(++fake->last_location_);
    fake->locations_[path] = n;
    // The object and its number must be in place before the signal goes out, because a listener
    // reads the properties as soon as it has the path.
    fake->register_object(path, "org.freedesktop.GeoClue2.Location", &fake->self_);
    g_dbus_connection_emit_signal(fake->connection_, nullptr, client->path.c_str(), "org.freedesktop.GeoClue2.Client", "LocationUpdated",
                                  g_variant_new("(oo)", "/", path.c_str()), nullptr);
    return G_SOURCE_CONTINUE;
  }

  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* property, GError**, gpointer data) {
    const std::string name = property;
    const std::string where = path;
    if (where == "/org/freedesktop/GeoClue2/Manager") {
      auto* fake = static_cast<FakeGeoClue*>(data);
      std::unique_lock lock(fake->mutex_);
      // This blocks the fake's only thread, so every other call to it waits as well. The 20 s
      // limit is well above the 5 s the hanging tests allow, so a caller that waits for the answer
      // is told apart from one that does not.
      fake->released_.wait_for(lock, 20s, [fake] { return !fake->holding_; });
      return g_variant_new_uint32(fake->accuracy_level_);
    }
    if (where.find("/Location/") != std::string::npos) {
      FakeGeoClue* fake = *static_cast<FakeGeoClue**>(data);
      // For n = 1 the latitude is 52 + 1/1000 = 52.001.
      const int n = fake->locations_[where];
      if (name == "Latitude") return g_variant_new_double(52 + n / 1000.0);
      if (name == "Longitude") return g_variant_new_double(13);
      if (name == "Accuracy") return g_variant_new_double(7);
      if (name == "Timestamp") return g_variant_new("(tt)", static_cast<guint64>(kFirstSecond + n), static_cast<guint64>(250'000));
      return nullptr;
    }
    auto* client = static_cast<Client*>(data);
    // Client properties read back as fixed values, not as what was written; the writes are found
    // in the events instead.
    if (name == "Location") return g_variant_new_object_path("/");
    if (name == "DesktopId") return g_variant_new_string("");
    (void)client;
    return g_variant_new_uint32(0);
  }

  static gboolean set_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GVariant* value, GError**,
                               gpointer data) {
    auto* client = static_cast<Client*>(data);
    // Printed without type annotations: a string keeps its quotes, as in
    // DesktopId='de.tamor.TamorLink', and a number is bare, as in TimeThreshold=2.
    gchar* shown = g_variant_print(value, FALSE);
    client->fake->note(std::string(property) + "=" + shown);
    g_free(shown);
    return TRUE;
  }

  std::string address_;
  guint32 accuracy_level_;
  bool deny_;
  FakeGeoClue* self_ = this;
  // Guards `events_` and `holding_`, which the test's thread also touches. The client and location
  // maps and their counters are used on the fake's thread alone and need no lock.
  std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  std::vector<std::string> events_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  int last_client_ = 0;
  int last_location_ = 0;
  std::map<std::string, std::unique_ptr<Client>> clients_;
  std::map<std::string, int> locations_;
  std::thread thread_;
};

// One private bus for the whole run, named as the system bus: GDBus keeps one system connection.
class PrivateBus : public ::testing::Environment {
 public:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    address = g_test_dbus_get_bus_address(bus_);
    // Has to be set before the process first asks GDBus for the system bus, as the shared
    // connection keeps the address it was opened with. The test framework runs this before the
    // first test.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  static inline std::string address;

 private:
  GTestDBus* bus_ = nullptr;
};
// The framework takes ownership and deletes the environment, so nothing here may.
const auto* const kBus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<double, std::int64_t>> positions;

  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // At least `count`, since more positions may arrive before the waiter wakes; false after 10 s.
    return changed.wait_for(lock, 10s, [&] { return positions.size() >= count; });
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return positions.size();
  }
};

template <class T>
Outcome<T> await(const Pending<T>& pending) {
  std::promise<Outcome<T>> result;
  auto answer = result.get_future();
  // The callback refers to a local, which lives long enough because get() below blocks until the
  // outcome is set.
  pending.then([&result](Outcome<T> outcome) { result.set_value(std::move(outcome)); });
  return answer.get();
}

// Ticks of 100 ns between the start of 1601 and the start of 1970.
constexpr std::int64_t kTicksAt1970 = 116444736000000000;

// The check answers from the latest reading of the service and asks for a fresh one: the
// status once a reading gave `expected`, or the last one seen within 10 s.
std::int32_t status_once_read(GeoClueSource& source, std::int32_t expected) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  std::int32_t status = *source.capability_status().value;
  // Each call may start the reading a later one answers from, hence the polling. On time-out the
  // last status is returned, so the failed expectation shows it.
  while (status != expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    status = *source.capability_status().value;
  }
  return status;
}

TEST(GeoClueSource, StreamsPositionsWithTheRequestedSettingsAndStopsTheClient) {
  FakeGeoClue fake(PrivateBus::address);
  GeoClueSource source("de.tamor.TamorLink");
  EXPECT_EQ(status_once_read(source, kCapabilityAllowed), kCapabilityAllowed);
  auto geolocator = *source.create_geolocator().value;
  geolocator->set_desired_accuracy_high();
  // Milliseconds here, whole seconds in GeoClue: 2000 becomes the TimeThreshold=2 expected below.
  geolocator->set_report_interval(2000);
  geolocator->set_movement_threshold(15);
  Seen seen;
  auto token = geolocator->add_position_changed([&seen](const PositionChangedEventArgs* args) {
    ASSERT_NE(args, nullptr);
    const auto coordinate = *(*args->position().value)->coordinate().value;
    // The handler does not run on the test's thread, so the list is shared under the lock.
    std::lock_guard lock(seen.mutex);
    seen.positions.emplace_back((*coordinate->point().value)->position().value->latitude, *coordinate->timestamp().value);
    seen.changed.notify_all();
  });
  ASSERT_TRUE(token) << token.error;
  ASSERT_TRUE(seen.wait_for(3));
  EXPECT_FALSE(geolocator->remove_position_changed(*token.value));
  const std::size_t after_stop = seen.size();
  // Five periods of the fake's 40 ms timer, enough for a client still running to show itself.
  std::this_thread::sleep_for(200ms);

  EXPECT_EQ(seen.size(), after_stop);
  EXPECT_DOUBLE_EQ(seen.positions[0].first, 52.001);
  // 1'700'000'001 s is 17'000'000'010'000'000 ticks and 250'000 microseconds are 2'500'000 more.
  EXPECT_EQ(seen.positions[0].second, kTicksAt1970 + static_cast<std::int64_t>(kFirstSecond + 1) * 10'000'000 + 2'500'000);
  // The whole list is compared, in order: the settings must precede Start, and the capability
  // check must not have made a client of its own.
  EXPECT_EQ(fake.events(), (std::vector<std::string>{"GetClient", "DesktopId='de.tamor.TamorLink'", "RequestedAccuracyLevel=8",
                                                      "TimeThreshold=2", "DistanceThreshold=15", "Start", "Stop", "DeleteClient"}));
}

TEST(GeoClueSource, GivesASinglePositionAndLeavesNoClient) {
  FakeGeoClue fake(PrivateBus::address);
  GeoClueSource source("de.tamor.TamorLink");
  auto position = await(*(*source.create_geolocator().value)->get_geoposition().value);
  ASSERT_TRUE(position) << position.error;
  EXPECT_DOUBLE_EQ((*(*(*position.value)->coordinate().value)->point().value)->position().value->latitude, 52.001);
  // The answer may arrive before the client is deleted, so the deletion gets a moment to reach the
  // fake.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fake.saw("DeleteClient"));
}

TEST(GeoClueSource, ADeniedRequestIsRememberedForTheRun) {
  {
    // Scoped so that this fake has left the bus before the denying one asks for the same name.
    FakeGeoClue allowing(PrivateBus::address);
    GeoClueSource source("de.tamor.TamorLink");
    EXPECT_EQ(*await(*source.request_access().value).value, kAccessAllowed);
  }
  FakeGeoClue denying(PrivateBus::address, 8, true);
  GeoClueSource source("de.tamor.TamorLink");
  // For request_access a refusal is a successful outcome with the value denied; for a
  // subscription, below, it is an error.
  EXPECT_EQ(*await(*source.request_access().value).value, kAccessDenied);
  EXPECT_EQ(status_once_read(source, kDeniedByUser), kDeniedByUser);
  auto token = (*source.create_geolocator().value)->add_position_changed([](const PositionChangedEventArgs*) {});
  EXPECT_FALSE(token);
  EXPECT_EQ(token.error, "The agent refused. (0x80070005)");
}

TEST(GeoClueSource, WithoutTheServiceOrAnyAccuracyTheSystemDenies) {
  GeoClueSource source("de.tamor.TamorLink");
  EXPECT_EQ(status_once_read(source, kDeniedBySystem), kDeniedBySystem);
  EXPECT_FALSE((*source.create_geolocator().value)->add_position_changed([](const PositionChangedEventArgs*) {}));
  // With no service to ask, the request itself fails instead of answering that access was denied.
  EXPECT_FALSE(await(*source.request_access().value));

  {
    FakeGeoClue offering(PrivateBus::address);
    // The same source is used throughout, so it must notice the service coming and going without
    // being made anew.
    EXPECT_EQ(status_once_read(source, kCapabilityAllowed), kCapabilityAllowed) << "a service that came is seen";
  }
  FakeGeoClue no_accuracy(PrivateBus::address, 0);
  EXPECT_EQ(status_once_read(source, kDeniedBySystem), kDeniedBySystem);
}

// The client checks on every focus change: a service that does not answer must not hold the
// caller (the window's main thread) for the call's time-out.
TEST(GeoClueSource, TheCheckAnswersWhileTheServiceHangs) {
  FakeGeoClue hanging(PrivateBus::address);
  hanging.hold_properties();
  GeoClueSource source("de.tamor.TamorLink");
  // On a thread of its own, so that a check that blocks fails the test after 5 s instead of
  // stalling it.
  auto answer = std::async(std::launch::async, [&source] { return *source.capability_status().value; });
  const bool answered = answer.wait_for(5s) == std::future_status::ready;
  // Released before the assertion: if that returned early with the check still blocked, the
  // future's destructor would wait for it.
  hanging.release_properties();
  ASSERT_TRUE(answered) << "the check waited for the service";
  EXPECT_EQ(answer.get(), kUserPromptRequired) << "nothing read yet: starting is what asks";
  EXPECT_EQ(status_once_read(source, kCapabilityAllowed), kCapabilityAllowed);
}

TEST(GeoClueSource, GoesAtOnceWhileAReadingHangs) {
  FakeGeoClue hanging(PrivateBus::address);
  hanging.hold_properties();
  auto gone = std::async(std::launch::async, [] {
    // Made and destroyed inside the task, so the 5 s limit covers the destructor while the reading
    // is still held.
    GeoClueSource source("de.tamor.TamorLink");
    source.capability_status();
  });
  const bool ended = gone.wait_for(5s) == std::future_status::ready;
  hanging.release_properties();
  EXPECT_TRUE(ended) << "the reading under way was not cancelled";
}

}  // namespace
}  // namespace tamorlink
