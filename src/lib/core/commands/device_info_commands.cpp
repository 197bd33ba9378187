// The device-information set: the battery reading.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "command_sets.hpp"
#include "device_info.hpp"

namespace tamorlink {

namespace {

// Gives the first line without trailing blanks, so callers can compare it with a plain word. A
// missing or empty file gives nullopt, but a blank line gives an empty string.
std::optional<std::string> read_word(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The whole word must be a number: for "85%" stod stops after 2 of 3 characters, so the result is
// nullopt instead of 85.
std::optional<double> read_number(const std::filesystem::path& file) {
  const auto text = read_word(file);
  if (!text || text->empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const double value = std::stod(*text, &used);
    // stod also accepts "inf" and "nan", which would spoil the average later.
    if (used != text->size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct Battery {
  double level = 0;                   // percent
  std::optional<double> energy_full;  // weight, when known
  std::string status;                 // as the kernel writes it: "Charging", "Not charging", ...
};

std::optional<Battery> read_battery(const std::filesystem::path& dir) {
  // A missing file gives nullopt, which equals no word. So an entry without `type` is rejected
  // here, while a missing `scope` or `present` below lets it through.
  if (read_word(dir / "type") != "Battery") return std::nullopt;
  // A mouse or headset battery is not the one that powers this machine.
  if (read_word(dir / "scope") == "Device") return std::nullopt;
  if (read_word(dir / "present") == "0") return std::nullopt;
  Battery battery;
  if (const auto capacity = read_number(dir / "capacity")) {
    battery.level = *capacity;
  } else {
    // The two readings must share a unit, so if either energy value is missing both are replaced
    // by the charge pair, never mixed. With now 30 and full 40 the level is 75.
    std::optional<double> now = read_number(dir / "energy_now");
    std::optional<double> full = read_number(dir / "energy_full");
    if (!now || !full) {
      now = read_number(dir / "charge_now");
      full = read_number(dir / "charge_full");
    }
    if (!now || !full || *full <= 0) return std::nullopt;
    battery.level = *now / *full * 100;
  }
  battery.energy_full = read_number(dir / "energy_full");
  battery.status = read_word(dir / "status").value_or("Unknown");
  return battery;
}

// One state for all batteries: any charging one charges the machine, any draining one drains it.
std::string combined_state(const std::vector<Battery>& batteries) {
  const auto any = [&](const char* status) {
    for (const auto& b : batteries)
      if (b.status == status) return true;
    return false;
  };
  if (any("Charging")) return "charging";
  if (any("Discharging")) return "discharging";
  bool all_full = true;
  // Full counts only when every battery is full; one full and one "Not charging" battery together
  // give "notcharging".
  for (const auto& b : batteries) all_full = all_full && b.status == "Full";
  if (all_full) return "full";
  if (any("Not charging")) return "notcharging";
  return "unknown";
}

}  // namespace

nlohmann::ordered_json read_battery_info(const std::string& sysfs_root) {
  std::vector<Battery> batteries;
  // With the error code the iterator doesn't throw: a missing folder simply ends the loop, and the
  // defaults below stand.
  std::error_code error;
  for (std::filesystem::directory_iterator it(std::filesystem::path(sysfs_root) / "class" / "power_supply", error), end;
       !error && it != end; it.increment(error)) {
    if (auto battery = read_battery(it->path())) batteries.push_back(std::move(*battery));
  }

  double level = 100;
  std::string state = "unknown";
  if (!batteries.empty()) {
    bool weighted = true;
    // Weights are used only if every battery has a positive one; otherwise all count equally,
    // since a known capacity can't be weighed against an unknown one.
    for (const auto& b : batteries) weighted = weighted && b.energy_full && *b.energy_full > 0;
    double sum = 0, weights = 0;
    for (const auto& b : batteries) {
      const double weight = weighted ? *b.energy_full : 1;
      sum += b.level * weight;
      weights += weight;
    }
    // A battery at 80 with weight 50 and one at 20 with weight 10 give 4200 / 60 = 70, where a
    // plain mean would say 50.
    level = sum / weights;
    state = combined_state(batteries);
  }
  // Clamping comes before rounding because a battery's present charge may exceed its recorded full
  // charge.
  const long rounded = std::lround(std::clamp(level, 0.0, 100.0));
  return {
      {"level", rounded},
      // As browsers report it: charging unless the battery is known to drain.
      {"isCharging", state != "discharging"},
      {"chargingTime", nullptr},
      {"dischargingTime", nullptr},
      {"batteryState", state},
      {"health", nullptr},
  };
}

void register_device_info_commands(CommandRouter& router, std::string sysfs_root) {
  router.add("device-info", "get_battery_info", [root = std::move(sysfs_root)](const InvokeCall&, CommandContext& ctx, Responder respond) {
    // The job holds its own copies of the responder and the root, because it may run after this
    // handler has returned.
    ctx.pool.spawn([respond, root] { respond.ok(read_battery_info(root)); });
  });
}

}  // namespace tamorlink
