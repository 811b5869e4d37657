// VINs checked (never corrected) and read for their maker and model year.
#include <gtest/gtest.h>

#include "sensors/VinDecoding.h"

TEST(VinDecoding, CheckDigitMakerAndYear) {
  struct Case {
    const char* vin;
    VinCheckDigit check;
    std::optional<char> expected;
    const char* maker;
    std::optional<int> year;
  };
  const Case cases[] = {
      {"1G1JC5444R7252367", VinCheckDigit::Valid, '4', "Chevrolet", 1994},     // digit seventh: up to 2009
      {"1HGCM82633A004352", VinCheckDigit::Valid, '3', "Honda", 2003},
      {"1M8GDM9AXKP042788", VinCheckDigit::Valid, 'X', "", 1989},              // X as the check digit; maker not listed
      {"5YJ3E1EA7KF000001", VinCheckDigit::Invalid, '8', "Tesla", 2019},       // letter seventh: 2010 on
      {"1FTFW1ET5DFC10312", VinCheckDigit::Invalid, '9', "Ford", 2013},
      {"WDBRF61J43F234567", VinCheckDigit::NotChecked, std::nullopt, "Mercedes-Benz", 2003},
      {"WVWZZZ1JZXW000001", VinCheckDigit::NotChecked, std::nullopt, "Volkswagen", 1999},  // X: 1999, as 2029 is to come
      {"KMHDU46D97U123456", VinCheckDigit::NotChecked, std::nullopt, "Hyundai", 2007},
      {"WBA3A5C5XCF256985", VinCheckDigit::NotChecked, std::nullopt, "BMW", 2012},
  };
  for (const auto& c : cases) {
    VinReading reading = readVin(c.vin, 2027);
    EXPECT_EQ(reading.problem, "") << c.vin;
    EXPECT_EQ(reading.vin, c.vin) << "never corrected";
    EXPECT_EQ(reading.checkDigit, c.check) << c.vin;
    EXPECT_EQ(reading.expectedCheckDigit, c.expected) << c.vin;
    EXPECT_EQ(reading.maker, c.maker) << c.vin;
    EXPECT_EQ(reading.modelYear, c.year) << c.vin;
  }
}

TEST(VinDecoding, TextThatIsNoVin) {
  struct Case {
    const char* vin;
    const char* problem;
  };
  const Case cases[] = {
      {"1G1JC5444R725236", "a VIN has 17 characters, this one 16"},
      {"1G1JC5444R72523678", "a VIN has 17 characters, this one 18"},
      {"1G1JC5444O7252367", "a VIN never holds the letters I, O or Q; this one holds O"},
      {"1G1JC5444R725236q", "a VIN holds only capital letters and digits"},
      {"1G1JC 444R7252367", "a VIN holds only capital letters and digits"},
  };
  for (const auto& c : cases) {
    VinReading reading = readVin(c.vin, 2027);
    EXPECT_EQ(reading.problem, c.problem) << c.vin;
    EXPECT_EQ(reading.maker, "");
    EXPECT_FALSE(reading.modelYear);
  }
  EXPECT_EQ(readVin("1G1JC54440Z252367", 2027).modelYear, std::nullopt) << "Z names no year";
}
