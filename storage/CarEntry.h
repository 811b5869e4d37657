// The rules of the car entry form, shared by the screen and the command line.
#pragma once

#include <optional>
#include <string>

#include "storage/CarObject.h"

struct CarEntry {
  std::string name;   // required
  std::string year;   // optional; read as a number it must be 1996 or later
  std::string make;   // optional
  std::string model;  // optional
  std::string vin = {};  // optional; as read from the car or typed
};

// "Car must have a name" or "Car year must be after 1996", checked in that order;
// none when the entry is valid.
std::optional<std::string> carEntryValidationError(const CarEntry& entry);

// A new car with a fresh identifier from a valid entry; empty fields stay unset and
// the year is kept as typed.
CarObjectPtr newCarFromEntry(const CarEntry& entry);
