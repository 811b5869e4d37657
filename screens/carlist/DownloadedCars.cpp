#include "screens/carlist/DownloadedCars.h"

#include <algorithm>

#include "platform/Uuid.h"

namespace {

constexpr double kDownloadedCarMPG = 23.2;

OptionalText downloadedText(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->is_string() ? found->get<std::string>() : found->dump();
}

bool describesSameCar(const CarObject& car, const CarObject& other) {
  return car.name() == other.name() && car.year() == other.year() && car.make() == other.make() &&
         car.model() == other.model();
}

CarObjectPtr carFromServer(const nlohmann::json& element) {
  auto car = std::make_shared<CarObject>();
  car->setName(downloadedText(element, "name"));
  car->setYear(downloadedText(element, "year"));
  car->setMake(downloadedText(element, "make"));
  car->setModel(downloadedText(element, "model"));
  car->setAverageMPG(kDownloadedCarMPG);
  OptionalText serverID = downloadedText(element, "car_id");
  if (serverID && isCanonicalUUID(*serverID)) {
    car->setCarID(serverID);
    car->setExistsOnServer(true);
  } else {
    car->setCarID(CarObject::createIDForCar());
  }
  return car;
}

}  // namespace

std::optional<DownloadedCars> carsMissingFrom(const std::vector<CarObjectPtr>& local, const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto list = reply.find("cars");
  if (list == reply.end() || !list->is_object()) return std::nullopt;
  auto cars = list->find("car");
  if (cars == list->end() || !cars->is_array()) return std::nullopt;
  DownloadedCars result;
  std::vector<CarObjectPtr> known = local;
  for (const auto& element : *cars) {
    if (!element.is_object()) continue;
    ++result.listed;
    CarObjectPtr car = carFromServer(element);
    const bool present = std::any_of(known.begin(), known.end(), [&](const CarObjectPtr& other) {
      if (car->existsOnServer() && other->carID() == car->carID()) return true;
      return describesSameCar(*other, *car);
    });
    if (present) continue;
    known.push_back(car);
    result.added.push_back(car);
  }
  return result;
}
