#include <gtest/gtest.h>

#include "storage/CarEntry.h"

TEST(CarEntry, NameFirstThenYearFrom1996) {
  struct Case {
    CarEntry entry;
    std::optional<std::string> error;
  };
  const std::string noName = "Car must have a name";
  const std::string badYear = "Car year must be after 1996";
  const Case cases[] = {
      {{"Van", "", "", ""}, std::nullopt},
      {{"Van", "1996", "", ""}, std::nullopt},
      {{"Van", "1995", "", ""}, badYear},
      {{"Van", "  2004 model", "", ""}, std::nullopt},  // leading number counts
      {{"Van", "+1999", "", ""}, std::nullopt},
      {{"Van", "-2004", "", ""}, badYear},
      {{"Van", "abc", "", ""}, badYear},
      {{"Van", "99999999999999999999", "", ""}, std::nullopt},
      {{"", "1980", "", ""}, noName},
      {{"", "", "Ford", ""}, noName},
  };
  for (const auto& c : cases) EXPECT_EQ(carEntryValidationError(c.entry), c.error) << c.entry.year;
}

TEST(CarEntry, EmptyFieldsStayUnsetAndTheYearIsKeptAsTyped) {
  auto car = newCarFromEntry({"Van", " 2004", "", "Transit"});
  ASSERT_TRUE(car->carID());
  EXPECT_EQ(car->name(), "Van");
  EXPECT_EQ(car->year(), " 2004");
  EXPECT_FALSE(car->make());
  EXPECT_EQ(car->model(), "Transit");
  EXPECT_FALSE(newCarFromEntry({"Van", "", "", ""})->year());
  EXPECT_FALSE(car->VIN());
  EXPECT_EQ(newCarFromEntry({"Van", "", "", "", "1FADP3F29DL000001"})->VIN(), "1FADP3F29DL000001");
}
