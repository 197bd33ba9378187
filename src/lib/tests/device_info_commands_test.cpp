/*
 * Checks how the battery reading is worked out from a power supply tree, then that the registered
 * command gives such a reading. Each case writes its attribute files into a fresh temporary tree,
 * reads it and compares the JSON text with one built by reading. Batteries that count are merged
 * into one level and state; with none, the answer is 100, charging and unknown. The command test
 * names no tree, so it accepts any level from 0 to 100.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "device_info.hpp"
#include "set_calls.hpp"

namespace tamorlink {
namespace {

using testing_sets::TempTree;

// One power supply: its folder name under class/power_supply and its attribute files.
using Supply = std::pair<std::string, std::map<std::string, std::string>>;

// Builds the expected text, in which the key order counts too. The flag is true in the cases below
// unless a counted battery is discharging, so even "notcharging" and "unknown" go with true.
std::string reading(bool charging_flag, int level, const char* state) {
  return ordered_json{{"level", level},          {"isCharging", charging_flag}, {"chargingTime", nullptr},
                      {"dischargingTime", nullptr}, {"batteryState", state},        {"health", nullptr}}
      .dump();
}

TEST(BatteryInfo, ReadsThePowerSupplyClass) {
  const Supply mains{"AC", {{"type", "Mains"}, {"online", "1\n"}}};
  // Ends each value with a newline, while other rows leave it out, so the reader has to cope with
  // both.
  const auto battery = [](std::string name, std::string capacity, std::string status) {
    return Supply{std::move(name), {{"type", "Battery\n"}, {"capacity", capacity + "\n"}, {"status", status + "\n"}}};
  };
  // Levels are rounded: 25 of 40 million is 62.5 and gives 63, and the plain mean of 90 and 31 is
  // 60.5 and gives 61. With energy known, 90 and 30 weigh 60 to 20, so (5400 + 600) / 80 = 75. One
  // discharging battery makes the whole reading discharging, even beside a full one. A level of
  // 104 is cut to 100.
  const struct {
    const char* name;
    std::vector<Supply> supplies;
    std::string expected;
  } cases[] = {
      {"no supplies at all", {}, reading(true, 100, "unknown")},
      {"mains only", {mains}, reading(true, 100, "unknown")},
      {"charging", {mains, battery("BAT0", "57", "Charging")}, reading(true, 57, "charging")},
      {"discharging", {battery("BAT0", "42", "Discharging")}, reading(false, 42, "discharging")},
      {"full", {mains, battery("BAT0", "100", "Full")}, reading(true, 100, "full")},
      {"held by a charge limit", {battery("BAT0", "80", "Not charging")}, reading(true, 80, "notcharging")},
      {"unknown status", {battery("BAT0", "63", "Unknown")}, reading(true, 63, "unknown")},
      {"level out of range", {battery("BAT0", "104", "Full")}, reading(true, 100, "full")},
      {"no capacity file: from the energy counters",
       {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "25000000"}, {"energy_full", "40000000"}}}},
       reading(false, 63, "discharging")},
      {"two batteries weighted by their energy",
       {{"BAT0", {{"type", "Battery"}, {"capacity", "90"}, {"status", "Full"}, {"energy_full", "60000000"}}},
        {"BAT1", {{"type", "Battery"}, {"capacity", "30"}, {"status", "Discharging"}, {"energy_full", "20000000"}}}},
       reading(false, 75, "discharging")},
      {"two batteries without energy: plain mean",
       {battery("BAT0", "90", "Charging"), battery("BAT1", "31", "Not charging")}, reading(true, 61, "charging")},
      {"a mouse battery does not count",
       {{"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}}},
        battery("BAT0", "70", "Full")},
       reading(true, 70, "full")},
      {"an absent battery does not count",
       {{"BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}, {"status", "Unknown"}}}},
       reading(true, 100, "unknown")},
      {"an unreadable battery does not count",
       {{"BAT0", {{"type", "Battery"}, {"capacity", "many"}, {"status", "Discharging"}}}},
       reading(true, 100, "unknown")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each case, so no supply of an earlier row is left to be counted.
    TempTree sysfs("battery-info");
    // Created even without supplies, so the first case reads an empty folder; the missing folder
    // is tested after the loop.
    std::filesystem::create_directories(sysfs.root() / "class" / "power_supply");
    for (const auto& [supply, files] : c.supplies)
      for (const auto& [file, content] : files) sysfs.write("class/power_supply/" + supply + "/" + file, content);
    EXPECT_EQ(read_battery_info(sysfs.root().string()).dump(), c.expected);
  }
  EXPECT_EQ(read_battery_info("/nonexistent-sysfs").dump(), reading(true, 100, "unknown"));
}

TEST(BatteryInfo, TheCommandAnswersFromThePool) {
  testing_sets::SetsBridge bridge(fakes::test_folders(), [](CommandRouter& r) { register_device_info_commands(r); });
  const auto answer = bridge.call("plugin:device-info|get_battery_info");
  ASSERT_TRUE(answer.result.ok) << answer.result.error;
  // The answer has to come from another thread than the caller's, as the reading is done on the
  // pool.
  EXPECT_NE(answer.thread, std::this_thread::get_id());
  const auto& level = answer.result.value.at("level");
  // Has to hold before get, which would also convert a fractional level to int and hide it.
  ASSERT_TRUE(level.is_number_integer());
  EXPECT_GE(level.get<int>(), 0);
  EXPECT_LE(level.get<int>(), 100);
}

}  // namespace
}  // namespace tamorlink
