#include "tools/drivanta-cli/CarChoice.h"

#include <cctype>

#include "platform/Uuid.h"
#include "storage/CarObjectCacheManager.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {
namespace {

std::string carChoiceUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool looksLikeIdStart(const std::string& text) {
  if (text.empty() || text.size() > 36) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

}  // namespace

CarChoice chooseCar(const std::string& text) {
  auto& store = CarObjectCacheManager::defaultCacheManager();
  if (isCanonicalUUID(text)) {
    if (auto car = store.carForID(text)) return {car, {}, kExitSuccess};
    return {nullptr, "no car " + text + " (see drivanta-cli cars)", kExitFailed};
  }
  std::vector<CarObjectPtr> matches;
  const std::string start = carChoiceUpper(text);
  for (const auto& car : store.cars()) {
    bool byId = looksLikeIdStart(text) && car->carID() && car->carID()->rfind(start, 0) == 0;
    if (byId || car->name() == text) matches.push_back(car);
  }
  if (matches.size() == 1) return {matches.front(), {}, kExitSuccess};
  if (matches.empty()) {
    return {nullptr, "not a car identifier, the start of one or a car's name: " + text + " (see drivanta-cli cars)", kExitUsage};
  }
  std::string which;
  for (const auto& car : matches) which += (which.empty() ? "" : ", ") + car->carID().value_or("?");
  return {nullptr, text + " names " + std::to_string(matches.size()) + " cars (" + which + "); give more of the identifier",
          kExitUsage};
}

}  // namespace cli
