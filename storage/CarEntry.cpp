#include "storage/CarEntry.h"

#include <cctype>

namespace {

constexpr long kEarliestYear = 1996;

// Leading blanks, an optional sign, then digits up to the first other character; 0 without digits.
long leadingInteger(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (value < 100000000) value = value * 10 + (text[at] - '0');  // large enough to pass, small enough not to overflow
  }
  return negative ? -value : value;
}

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
  return car;
}
