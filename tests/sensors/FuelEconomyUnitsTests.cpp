// Fuel economy in the driver's units: the unit each setting picks, and the exact conversions.
#include <gtest/gtest.h>

#include "sensors/FuelEconomyUnits.h"

TEST(FuelEconomyUnits, TheSettingsPickTheUnit) {
  struct Case {
    bool metric, kilometresPerLitre, imperialGallons;
    FuelEconomyUnit unit;
    const char* name;
  };
  const Case cases[] = {
      {true, false, false, FuelEconomyUnit::LitresPer100Kilometres, "L/100 km"},
      {true, false, true, FuelEconomyUnit::LitresPer100Kilometres, "L/100 km"},
      {true, true, false, FuelEconomyUnit::KilometresPerLitre, "km/L"},
      {false, false, false, FuelEconomyUnit::MilesPerUSGallon, "MPG"},
      {false, true, false, FuelEconomyUnit::MilesPerUSGallon, "MPG"},
      {false, false, true, FuelEconomyUnit::MilesPerImperialGallon, "MPG (imp)"},
  };
  for (const Case& c : cases) {
    FuelEconomyUnit unit = fuelEconomyUnitFor(c.metric, c.kilometresPerLitre, c.imperialGallons);
    EXPECT_EQ(unit, c.unit) << c.name;
    EXPECT_STREQ(fuelEconomyUnitName(unit), c.name);
  }
}

// Worked out by hand from 1 mile = 1.609344 km, 1 US gallon = 3.785411784 L, 1 imperial gallon = 4.54609 L.
TEST(FuelEconomyUnits, ConversionsFromMilesPerUSGallon) {
  struct Case {
    double mpg;
    FuelEconomyUnit unit;
    double expected;
  };
  const Case cases[] = {
      {30, FuelEconomyUnit::MilesPerUSGallon, 30},
      {30, FuelEconomyUnit::LitresPer100Kilometres, 7.840486},     // 235.2145833 / 30
      {23.5214583, FuelEconomyUnit::LitresPer100Kilometres, 10},
      {30, FuelEconomyUnit::KilometresPerLitre, 12.754311},        // 30 * 0.4251437
      {100, FuelEconomyUnit::KilometresPerLitre, 42.514371},
      {30, FuelEconomyUnit::MilesPerImperialGallon, 36.028498},   // 30 * 1.2009499
      {0, FuelEconomyUnit::KilometresPerLitre, 0},
      {0, FuelEconomyUnit::MilesPerImperialGallon, 0},
  };
  for (const Case& c : cases) {
    auto converted = fuelEconomyInUnit(c.mpg, c.unit);
    ASSERT_TRUE(converted) << fuelEconomyUnitName(c.unit);
    EXPECT_NEAR(*converted, c.expected, 1e-5) << c.mpg << " MPG in " << fuelEconomyUnitName(c.unit);
  }
  // L/100 km and MPG are each other's reciprocal up to the constant: no finite figure at 0 MPG.
  EXPECT_EQ(fuelEconomyInUnit(0, FuelEconomyUnit::LitresPer100Kilometres), std::nullopt);
  EXPECT_EQ(fuelEconomyInUnit(-1, FuelEconomyUnit::LitresPer100Kilometres), std::nullopt);
}
