#pragma once
// The desktop's location service, GeoClue 2, over D-Bus on the system bus (GDBus honours
// DBUS_SYSTEM_BUS_ADDRESS). GeoClue cannot be asked about consent without starting a client, so
// the capability is derived: no service or no accuracy offered is "denied by the system", a
// request denied in this run "denied by the user", anything else "allowed"; the desktop's
// consent dialog comes with the first start. The check never waits for the service: it answers
// from the latest reading, made off the calling thread ("prompt required" before the first).
#include <atomic>
#include <memory>
#include <string>

#include "location_source.hpp"

namespace tamorlink {

class GeoClueSource final : public LocationSource {
 public:
  // `desktop_id` names the program to GeoClue and its agent: the application identifier.
  explicit GeoClueSource(std::string desktop_id);
  ~GeoClueSource() override;

  Outcome<std::int32_t> capability_status() override;
  Outcome<Pending<std::int32_t>> request_access() override;
  Outcome<std::shared_ptr<Geolocator>> create_geolocator() override;
  // The desktop's location panel when one is installed; opening it forgets a denial.
  Failure open_settings() override;

 private:
  class ServiceWatch;
  std::string desktop_id_;
  std::shared_ptr<std::atomic<bool>> denied_;
  std::unique_ptr<ServiceWatch> service_;
};

}  // namespace tamorlink
