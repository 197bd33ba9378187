/*
 * Plays a recorded track as if it were the platform's location service. parse_replay_track turns a
 * text of one JSON object per line into a track, and ReplaySource shares that unchanging track
 * with the geolocators it creates. Each registered handler gets an emitter with a thread of its
 * own, which starts at the first position; removing the handler or releasing the geolocator stops
 * and joins that thread. The capability moves as the track says, on an access request or a visit
 * to the settings.
 */
#include "replay_source.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "fixed_position.hpp"
#include "platform_error.hpp"

namespace tamorlink {
namespace {

constexpr std::int64_t kTicksAt1970 = 116444736000000000;
constexpr auto kSingleLimit = std::chrono::seconds(30);

// The inverse of capability_access_word, so the two lists must stay in step. An unlisted word
// gives nothing, which makes the parser refuse the line.
std::optional<std::int32_t> capability_value(const std::string& word) {
  static const std::map<std::string, std::int32_t> words = {
      {"denied-by-system", kDeniedBySystem}, {"not-declared", kNotDeclaredByApp}, {"denied-by-user", kDeniedByUser},
      {"prompt-required", kUserPromptRequired}, {"allowed", kCapabilityAllowed}};
  const auto it = words.find(word);
  return it == words.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::int32_t> grant_value(const std::string& word) {
  static const std::map<std::string, std::int32_t> words = {
      {"unspecified", kAccessUnspecified}, {"allowed", kAccessAllowed}, {"denied", kAccessDenied}};
  const auto it = words.find(word);
  return it == words.end() ? std::nullopt : std::optional(it->second);
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A position as the platform hands it out: every read succeeds.
std::shared_ptr<const FixedCoordinate> replayed(const ReplayPosition& p, std::int64_t stamp_ms) {
  // Undoes the conversion in read_native_location: 1 ms becomes 10000 ticks above kTicksAt1970.
  return std::make_shared<const FixedCoordinate>(p.latitude, p.longitude, p.accuracy, stamp_ms * 10000 + kTicksAt1970);
}

// Emits the track to one handler from a thread of its own until stopped.
class Emitter {
 public:
  Emitter(std::shared_ptr<const ReplayTrack> track, std::int64_t interval_ms, PositionChangedHandler handler)
      : track_(std::move(track)), interval_ms_(interval_ms), handler_(std::move(handler)), thread_([this] { run(); }) {}
  // Joining waits for a handler call under way, so a handler must not remove its own registration:
  // its thread would wait for itself.
  ~Emitter() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, or the stop could fall between the emitter's test and its sleep and
      // the wake-up be missed.
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    // With `loop` set and no positions the endless loop below would spin without ever looking at
    // `stopping_`.
    if (track_->positions.empty()) return;
    for (;;) {
      for (const ReplayPosition& p : track_->positions) {
        std::unique_lock lock(mutex_);
        const auto wait = std::chrono::milliseconds(p.after_ms.value_or(interval_ms_));
        // The flag is tested even for a wait of 0 ms, so a looping track without pauses can still
        // be stopped.
        if (wake_.wait_for(lock, wait, [this] { return stopping_; })) return;
        lock.unlock();
        // `args` lives for this one call. The stamp is the time of sending plus the offset, so
        // -5000 makes a position five seconds old.
        const FixedPositionArgs args(replayed(p, now_ms() + p.stamp_offset_ms));
        handler_(&args);
      }
      if (!track_->loop) return;
    }
  }

  std::shared_ptr<const ReplayTrack> track_;
  std::int64_t interval_ms_;
  PositionChangedHandler handler_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // Must stay last: members are built in the order declared, and the thread uses the others from
  // its first moment.
  std::thread thread_;
};

class ReplayGeolocator final : public Geolocator {
 public:
  explicit ReplayGeolocator(std::shared_ptr<const ReplayTrack> track) : track_(std::move(track)) {}
  ~ReplayGeolocator() override {
    std::lock_guard lock(mutex_);
    emitters_.clear();
  }

  Failure set_desired_accuracy_high() override { return std::nullopt; }
  Failure set_report_interval(std::uint32_t milliseconds) override {
    // Reaches handlers added later, since a running emitter has its own copy. Atomic because
    // get_geoposition reads it without the mutex.
    interval_ms_ = milliseconds;
    return std::nullopt;
  }
  Failure set_movement_threshold(double) override { return std::nullopt; }
  Outcome<std::int64_t> add_position_changed(PositionChangedHandler handler) override {
    std::lock_guard lock(mutex_);
    // Tokens count from 1 and are not used twice, so a stale one cannot remove a later handler.
    const std::int64_t token = ++last_token_;
    emitters_[token] = std::make_unique<Emitter>(track_, interval_ms_, std::move(handler));
    return Outcome<std::int64_t>::ok(token);
  }
  Failure remove_position_changed(std::int64_t token) override {
    // Declared outside the locked block, so the thread is joined after the mutex is free, yet
    // before the caller goes on: once this returns, the handler is not called again.
    std::unique_ptr<Emitter> emitter;
    {
      std::lock_guard lock(mutex_);
      const auto it = emitters_.find(token);
      if (it == emitters_.end()) return platform_error_text("The parameter is incorrect.", 0x80070057u);
      emitter = std::move(it->second);
      emitters_.erase(it);
    }
    return std::nullopt;  // the emitter stops as it goes
  }
  Outcome<Pending<std::shared_ptr<const Geoposition>>> get_geoposition() override {
    // Copies of this share one state. The detached thread holds such a copy and nothing of `this`,
    // so it may finish after the geolocator has gone.
    Pending<std::shared_ptr<const Geoposition>> pending;
    // The next position due, or a time-out when the track holds none.
    std::thread([track = track_, interval = interval_ms_.load(), pending] {
      if (track->positions.empty()) {
        std::this_thread::sleep_for(kSingleLimit);
        pending.complete(Outcome<std::shared_ptr<const Geoposition>>::fail(
            platform_error_text("The operation timed out.", 0x800705B4u)));
        return;
      }
      const ReplayPosition& p = track->positions.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(p.after_ms.value_or(interval)));
      pending.complete(Outcome<std::shared_ptr<const Geoposition>>::ok(
          replayed(p, now_ms() + p.stamp_offset_ms)));
    }).detach();
    return Outcome<Pending<std::shared_ptr<const Geoposition>>>::ok(pending);
  }

 private:
  std::shared_ptr<const ReplayTrack> track_;
  std::atomic<std::int64_t> interval_ms_{1000};
  std::mutex mutex_;
  std::int64_t last_token_ = 0;
  std::map<std::int64_t, std::unique_ptr<Emitter>> emitters_;
};

// A null accuracy becomes NaN, which the JSON for the page dumps as null again.
double number_or_nan(const nlohmann::json& value) {
  return value.is_null() ? std::numeric_limits<double>::quiet_NaN() : value.get<double>();
}

}  // namespace

Outcome<ReplayTrack> parse_replay_track(const std::string& text) {
  ReplayTrack track;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&number](const std::string& reason) {
    return Outcome<ReplayTrack>::fail("line " + std::to_string(number) + ": " + reason);
  };
  while (std::getline(lines, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) return fail("not a JSON object");
    if (entry.contains("replay")) {
      if (number != 1) return fail("the replay settings belong on the first line");
      const auto& settings = entry["replay"];
      if (!settings.is_object()) return fail("replay is not an object");
      for (const auto& [key, value] : settings.items()) {
        if (key == "loop") {
          if (!value.is_boolean()) return fail("loop is not a boolean");
          track.loop = value.get<bool>();
          continue;
        }
        if (key != "access" && key != "grant" && key != "settings") return fail("unknown setting " + key);
        if (!value.is_string()) return fail(key + " is not a word");
        // "allowed" is 1 for a grant but 4 for a capability, so the key picks the list.
        const auto parsed = key == "grant" ? grant_value(value.get<std::string>()) : capability_value(value.get<std::string>());
        if (!parsed) return fail("unknown " + key + " word " + value.get<std::string>());
        (key == "access" ? track.access : key == "grant" ? track.grant : track.settings) = *parsed;
      }
      continue;
    }
    const auto number_field = [&entry](const char* key) { return entry.contains(key) && entry[key].is_number(); };
    if (!number_field("lat") || !number_field("lon")) return fail("lat and lon must be numbers");
    if (!entry.contains("accuracy") || !(entry["accuracy"].is_number() || entry["accuracy"].is_null()))
      return fail("accuracy must be a number or null");
    ReplayPosition p;
    p.latitude = entry["lat"].get<double>();
    p.longitude = entry["lon"].get<double>();
    p.accuracy = number_or_nan(entry["accuracy"]);
    if (entry.contains("afterMs")) {
      // 500 passes, 500.0 does not. A negative wait is refused, while stampOffsetMs may be
      // negative.
      if (!entry["afterMs"].is_number_integer() || entry["afterMs"].get<std::int64_t>() < 0)
        return fail("afterMs must be a whole number of milliseconds");
      p.after_ms = entry["afterMs"].get<std::int64_t>();
    }
    if (entry.contains("stampOffsetMs")) {
      if (!entry["stampOffsetMs"].is_number_integer()) return fail("stampOffsetMs must be a whole number");
      p.stamp_offset_ms = entry["stampOffsetMs"].get<std::int64_t>();
    }
    track.positions.push_back(p);
  }
  return Outcome<ReplayTrack>::ok(std::move(track));
}

// The parameter is moved from by then, so `capability_` reads `track_`, which must be declared
// before it.
ReplaySource::ReplaySource(ReplayTrack track)
    : track_(std::make_shared<const ReplayTrack>(std::move(track))), capability_(track_->access) {}

std::unique_ptr<ReplaySource> ReplaySource::from_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // An unreadable file and a bad line end in the same refusal; an empty file is neither and gives
  // a track without positions.
  auto track = in ? parse_replay_track(text.str()) : Outcome<ReplayTrack>::fail("line 0: cannot read the file");
  if (!track) {
    std::fprintf(stderr, "position replay %s: %s\n", path.c_str(), track.error.c_str());
    // The caller still gets a source, but one that denies access at the first check, on request
    // and after a visit to the settings.
    ReplayTrack refused;
    refused.access = refused.settings = kDeniedBySystem;
    refused.grant = kAccessDenied;
    return std::make_unique<ReplaySource>(refused);
  }
  return std::make_unique<ReplaySource>(std::move(*track.value));
}

Outcome<std::int32_t> ReplaySource::capability_status() { return Outcome<std::int32_t>::ok(capability_.load()); }

Outcome<Pending<std::int32_t>> ReplaySource::request_access() {
  const std::int32_t answer = track_->grant;
  // An unspecified answer matches neither test and leaves the capability as it was.
  if (answer == kAccessAllowed) capability_ = kCapabilityAllowed;
  if (answer == kAccessDenied) capability_ = kDeniedByUser;
  Pending<std::int32_t> pending;
  pending.complete(Outcome<std::int32_t>::ok(answer));
  return Outcome<Pending<std::int32_t>>::ok(pending);
}

Outcome<std::shared_ptr<Geolocator>> ReplaySource::create_geolocator() {
  return Outcome<std::shared_ptr<Geolocator>>::ok(std::make_shared<ReplayGeolocator>(track_));
}

Failure ReplaySource::open_settings() {
  // Stands for the user's change in the settings: the next capability_status gives this value,
  // while request_access goes on answering with the track's grant.
  capability_ = track_->settings;
  return std::nullopt;
}

}  // namespace tamorlink
