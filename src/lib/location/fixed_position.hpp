/*
 * Offers one set of plain values through the location interfaces. A FixedCoordinate is position,
 * coordinate and point at once, so following the chain from an event returns further shares of the
 * same object. The values do not change after construction. The object must be owned by a
 * shared_ptr before point() or coordinate() is called, since shared_from_this throws without an
 * owner.
 */
#pragma once
// A position known whole, whose every read succeeds: for backends whose platform hands over
// plain values (the replayed track, GeoClue).
#include <cstdint>
#include <memory>

#include "location_source.hpp"

namespace tamorlink {

class FixedCoordinate final : public Geocoordinate, public Geopoint, public Geoposition,
                              public std::enable_shared_from_this<FixedCoordinate> {
 public:
  // `ticks`: 100 ns intervals since 1601-01-01 UTC.
  FixedCoordinate(double latitude, double longitude, double accuracy, std::int64_t ticks)
      : position_{latitude, longitude, 0}, accuracy_(accuracy), ticks_(ticks) {}
  Outcome<std::shared_ptr<const Geopoint>> point() const override { return Outcome<std::shared_ptr<const Geopoint>>::ok(shared_from_this()); }
  Outcome<BasicGeoposition> position() const override { return Outcome<BasicGeoposition>::ok(position_); }
  Outcome<std::int64_t> timestamp() const override { return Outcome<std::int64_t>::ok(ticks_); }
  Outcome<double> accuracy() const override { return Outcome<double>::ok(accuracy_); }
  Outcome<std::shared_ptr<const Geocoordinate>> coordinate() const override {
    return Outcome<std::shared_ptr<const Geocoordinate>>::ok(shared_from_this());
  }

 private:
  // The third component stays 0, as the constructor takes only latitude and longitude.
  BasicGeoposition position_;
  double accuracy_;
  std::int64_t ticks_;
};

class FixedPositionArgs final : public PositionChangedEventArgs {
 public:
  explicit FixedPositionArgs(std::shared_ptr<const FixedCoordinate> coordinate) : coordinate_(std::move(coordinate)) {}
  Outcome<std::shared_ptr<const Geoposition>> position() const override {
    return Outcome<std::shared_ptr<const Geoposition>>::ok(coordinate_);
  }

 private:
  // A share, so a position taken from the event stays usable after the event object has gone.
  std::shared_ptr<const FixedCoordinate> coordinate_;
};

}  // namespace tamorlink
