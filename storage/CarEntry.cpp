#include "storage/CarEntry.h"

#include "platform/LeadingInteger.h"

namespace {

constexpr long long kEarliestYear = 1996;

OptionalText unlessEmpty(const std::string& text) { return text.empty() ? OptionalText() : OptionalText(text); }

}  // namespace

std::optional<std::string> carEntryValidationError(const CarEntry& entry) {
  if (entry.name.empty()) return "Car must have a name";
  if (!entry.year.empty() && leadingInteger(entry.year) < kEarliestYear) return "Car year must be after 1996";
  return std::nullopt;
}

CarObjectPtr newCarFromEntry(const CarEntry& entry) {
  auto car = CarObject::newCar();
  car->setName(entry.name);
  car->setYear(unlessEmpty(entry.year));
  car->setMake(unlessEmpty(entry.make));
  car->setModel(unlessEmpty(entry.model));
  car->setVIN(unlessEmpty(entry.vin));
  return car;
}
