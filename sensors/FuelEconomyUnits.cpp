#include "sensors/FuelEconomyUnits.h"

namespace {
constexpr double kKilometresPerMile = 1.609344;
constexpr double kLitresPerUSGallon = 3.785411784;
constexpr double kLitresPerImperialGallon = 4.54609;
}  // namespace

FuelEconomyUnit fuelEconomyUnitFor(bool metric, bool kilometresPerLitre, bool imperialGallons) {
  if (metric) return kilometresPerLitre ? FuelEconomyUnit::KilometresPerLitre : FuelEconomyUnit::LitresPer100Kilometres;
  return imperialGallons ? FuelEconomyUnit::MilesPerImperialGallon : FuelEconomyUnit::MilesPerUSGallon;
}

std::optional<double> fuelEconomyInUnit(double milesPerUSGallon, FuelEconomyUnit unit) {
  switch (unit) {
    case FuelEconomyUnit::MilesPerUSGallon: return milesPerUSGallon;
    case FuelEconomyUnit::MilesPerImperialGallon: return milesPerUSGallon * kLitresPerImperialGallon / kLitresPerUSGallon;
    case FuelEconomyUnit::KilometresPerLitre: return milesPerUSGallon * kKilometresPerMile / kLitresPerUSGallon;
    case FuelEconomyUnit::LitresPer100Kilometres:
      if (milesPerUSGallon <= 0) return std::nullopt;
      return 100 * kLitresPerUSGallon / (milesPerUSGallon * kKilometresPerMile);
  }
  return std::nullopt;
}

const char* fuelEconomyUnitName(FuelEconomyUnit unit) {
  switch (unit) {
    case FuelEconomyUnit::MilesPerUSGallon: return "MPG";
    case FuelEconomyUnit::MilesPerImperialGallon: return "MPG (imp)";
    case FuelEconomyUnit::LitresPer100Kilometres: return "L/100 km";
    case FuelEconomyUnit::KilometresPerLitre: return "km/L";
  }
  return "MPG";
}
