// A vehicle identification number checked and read for what it says reliably: the maker
// from its world manufacturer identifier (the first three characters) and the model year
// from its tenth character.
#pragma once

#include <optional>
#include <string>

enum class VinCheckDigit {
  Valid,
  Invalid,     // the ninth character is not what the others give; reported, never changed
  NotChecked,  // outside North America the ninth character need not be a check digit
};

struct VinReading {
  std::string vin;
  std::string problem;  // why it is no VIN (length, I/O/Q, other characters); empty for a VIN
  VinCheckDigit checkDigit = VinCheckDigit::NotChecked;
  std::optional<char> expectedCheckDigit;  // what the other characters give, for a North-American VIN
  std::string maker;                       // empty when the identifier is not in the table
  std::optional<int> modelYear;
};

// currentYear picks between the two years that a tenth character names 30 years apart,
// where the VIN itself does not say (North-American VINs do, by their seventh character).
VinReading readVin(const std::string& vin, int currentYear);

// The check digit the characters give ("0"-"9" or "X"); none for text that is no VIN.
std::optional<char> vinCheckDigit(const std::string& vin);
