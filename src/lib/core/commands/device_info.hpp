#pragma once
// The battery as the kernel's power-supply class reports it.
#include <string>

#include <nlohmann/json.hpp>

namespace tamorlink {

// {level (0-100), isCharging, chargingTime, dischargingTime, batteryState, health} from
// <sysfs_root>/class/power_supply. Without a battery: what a desktop on mains power reports
// (level 100, charging, state "unknown"). Never fails.
nlohmann::ordered_json read_battery_info(const std::string& sysfs_root);

}  // namespace tamorlink
