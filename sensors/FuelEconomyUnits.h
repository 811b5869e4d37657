// Fuel economy in the units a driver reads. The dashboard works out miles per US gallon;
// every other unit is that figure converted exactly (1 mile = 1.609344 km, 1 US gallon =
// 3.785411784 L, 1 imperial gallon = 4.54609 L).
#pragma once

#include <optional>

enum class FuelEconomyUnit { MilesPerUSGallon, MilesPerImperialGallon, LitresPer100Kilometres, KilometresPerLitre };

// L/100 km or km/L with metric units, US or imperial MPG with imperial ones.
FuelEconomyUnit fuelEconomyUnitFor(bool metric, bool kilometresPerLitre, bool imperialGallons);

// The figure in that unit; none for L/100 km at 0 MPG or less (no distance for the fuel).
std::optional<double> fuelEconomyInUnit(double milesPerUSGallon, FuelEconomyUnit unit);

// "MPG", "MPG (imp)", "L/100 km", "km/L": the English key of the unit's label.
const char* fuelEconomyUnitName(FuelEconomyUnit unit);
