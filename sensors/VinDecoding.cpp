#include "sensors/VinDecoding.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vindecoding {
namespace {

constexpr std::size_t kVinLength = 17;

struct Manufacturer {
  const char* wmi;
  const char* maker;
};

// Sorted by identifier, for the binary search.
constexpr Manufacturer kManufacturers[] = {
    {"1B3", "Dodge"},         {"1C3", "Chrysler"},      {"1C4", "Chrysler"},      {"1C6", "Chrysler"},
    {"1D7", "Dodge"},         {"1FA", "Ford"},          {"1FD", "Ford"},          {"1FM", "Ford"},
    {"1FT", "Ford"},          {"1G1", "Chevrolet"},     {"1G2", "Pontiac"},       {"1G4", "Buick"},
    {"1G6", "Cadillac"},      {"1GC", "Chevrolet"},     {"1GK", "GMC"},           {"1GN", "Chevrolet"},
    {"1GT", "GMC"},           {"1GY", "Cadillac"},      {"1HD", "Harley-Davidson"}, {"1HG", "Honda"},
    {"1J4", "Jeep"},          {"1J8", "Jeep"},          {"1LN", "Lincoln"},       {"1ME", "Mercury"},
    {"1N4", "Nissan"},        {"1N6", "Nissan"},        {"1VW", "Volkswagen"},    {"1YV", "Mazda"},
    {"2C3", "Chrysler"},      {"2FA", "Ford"},          {"2G1", "Chevrolet"},     {"2HG", "Honda"},
    {"2HK", "Honda"},         {"2T1", "Toyota"},        {"2T2", "Lexus"},         {"3FA", "Ford"},
    {"3G1", "Chevrolet"},     {"3HG", "Honda"},         {"3N1", "Nissan"},        {"3VW", "Volkswagen"},
    {"4JG", "Mercedes-Benz"}, {"4S3", "Subaru"},        {"4S4", "Subaru"},        {"4T1", "Toyota"},
    {"5FN", "Honda"},         {"5N1", "Nissan"},        {"5NP", "Hyundai"},       {"5TD", "Toyota"},
    {"5UX", "BMW"},           {"5XY", "Kia"},           {"5YJ", "Tesla"},         {"JA3", "Mitsubishi"},
    {"JA4", "Mitsubishi"},    {"JF1", "Subaru"},        {"JF2", "Subaru"},        {"JH4", "Acura"},
    {"JHM", "Honda"},         {"JM1", "Mazda"},         {"JN1", "Nissan"},        {"JN8", "Nissan"},
    {"JT2", "Toyota"},        {"JTD", "Toyota"},        {"JTE", "Toyota"},        {"JTH", "Lexus"},
    {"JTJ", "Lexus"},         {"KMH", "Hyundai"},       {"KNA", "Kia"},           {"KND", "Kia"},
    {"SAJ", "Jaguar"},        {"SAL", "Land Rover"},    {"SB1", "Toyota"},        {"SCA", "Rolls-Royce"},
    {"SCB", "Bentley"},       {"SCC", "Lotus"},         {"SCF", "Aston Martin"},  {"SJN", "Nissan"},
    {"TMB", "Škoda"},         {"TRU", "Audi"},          {"VF1", "Renault"},       {"VF3", "Peugeot"},
    {"VF7", "Citroën"},       {"VNK", "Toyota"},        {"VSS", "SEAT"},          {"VWV", "Volkswagen"},
    {"W0L", "Opel"},          {"WAU", "Audi"},          {"WBA", "BMW"},           {"WBS", "BMW"},
    {"WDB", "Mercedes-Benz"}, {"WDC", "Mercedes-Benz"}, {"WDD", "Mercedes-Benz"}, {"WF0", "Ford"},
    {"WME", "smart"},         {"WMW", "MINI"},          {"WP0", "Porsche"},       {"WP1", "Porsche"},
    {"WV1", "Volkswagen"},    {"WV2", "Volkswagen"},    {"WVW", "Volkswagen"},    {"YS3", "Saab"},
    {"YV1", "Volvo"},         {"ZAR", "Alfa Romeo"},    {"ZFA", "Fiat"},          {"ZFF", "Ferrari"},
};

constexpr bool wmiBefore(const char* a, const char* b) {
  for (int i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

constexpr bool manufacturersSorted() {
  for (std::size_t i = 1; i < std::size(kManufacturers); ++i) {
    if (!wmiBefore(kManufacturers[i - 1].wmi, kManufacturers[i].wmi)) return false;
  }
  return true;
}
static_assert(manufacturersSorted(), "the binary search needs the table sorted by identifier");

// The year letters and digits in their order from 1980 (and again from 2010).
constexpr const char kYearCodes[] = "ABCDEFGHJKLMNPRSTVWXY123456789";

int transliterated(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  static constexpr const char kLetters[] = "ABCDEFGHJKLMNPRSTUVWXYZ";
  static constexpr int kValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
  const char* at = std::strchr(kLetters, c);
  return at && c ? kValues[at - kLetters] : -1;
}

bool isNorthAmerican(const std::string& vin) { return vin[0] >= '1' && vin[0] <= '5'; }

std::string makerOf(const std::string& vin) {
  std::string wmi = vin.substr(0, 3);
  auto found = std::lower_bound(std::begin(kManufacturers), std::end(kManufacturers), wmi,
                                [](const Manufacturer& entry, const std::string& key) { return entry.wmi < key; });
  return found != std::end(kManufacturers) && wmi == found->wmi ? found->maker : "";
}

std::optional<int> modelYearOf(const std::string& vin, int currentYear) {
  const char* at = std::strchr(kYearCodes, vin[9]);
  if (!at || !vin[9]) return std::nullopt;
  int earlier = 1980 + static_cast<int>(at - kYearCodes);
  if (isNorthAmerican(vin)) {
    // A letter seventh marks the models of 2010 on, a digit those up to 2009.
    bool later = vin[6] >= 'A' && vin[6] <= 'Z';
    return later ? earlier + 30 : earlier;
  }
  // The later year, unless that lies beyond next year's models.
  return earlier + 30 <= currentYear + 1 ? earlier + 30 : earlier;
}

}  // namespace
}  // namespace vindecoding

std::optional<char> vinCheckDigit(const std::string& vin) {
  static constexpr int kWeights[] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
  if (vin.size() != 17) return std::nullopt;
  int sum = 0;
  for (std::size_t i = 0; i < vin.size(); ++i) {
    int value = vindecoding::transliterated(vin[i]);
    if (value < 0 && i != 8) return std::nullopt;
    if (i != 8) sum += value * kWeights[i];
  }
  int remainder = sum % 11;
  return remainder == 10 ? 'X' : static_cast<char>('0' + remainder);
}

VinReading readVin(const std::string& vin, int currentYear) {
  VinReading reading;
  reading.vin = vin;
  if (vin.size() != vindecoding::kVinLength) {
    reading.problem = "a VIN has 17 characters, this one " + std::to_string(vin.size());
    return reading;
  }
  for (char c : vin) {
    if (c == 'I' || c == 'O' || c == 'Q') {
      reading.problem = std::string("a VIN never holds the letters I, O or Q; this one holds ") + c;
      return reading;
    }
    if (vindecoding::transliterated(c) < 0) {
      reading.problem = "a VIN holds only capital letters and digits";
      return reading;
    }
  }
  if (vindecoding::isNorthAmerican(vin)) {
    reading.expectedCheckDigit = vinCheckDigit(vin);
    reading.checkDigit = reading.expectedCheckDigit == vin[8] ? VinCheckDigit::Valid : VinCheckDigit::Invalid;
  }
  reading.maker = vindecoding::makerOf(vin);
  reading.modelYear = vindecoding::modelYearOf(vin, currentYear);
  return reading;
}
