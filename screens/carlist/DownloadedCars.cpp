#include "screens/carlist/DownloadedCars.h"

#include <algorithm>

namespace {

constexpr double kDownloadedCarMPG = 23.2;

bool describesSameCar(const CarObject& car, const CarObject& other) {
  return car.name() == other.name() && car.year() == other.year() && car.make() == other.make() &&
         car.model() == other.model();
}

CarObjectPtr carFromServer(const ListedCar& listed) {
  auto car = std::make_shared<CarObject>();
  car->setName(listed.name);
  car->setYear(listed.year);
  car->setMake(listed.make);
  car->setModel(listed.model);
  car->setAverageMPG(kDownloadedCarMPG);
  if (listed.carID) {
    car->setCarID(listed.carID);
    car->setExistsOnServer(true);
  } else {
    car->setCarID(CarObject::createIDForCar());
  }
  return car;
}

}  // namespace

std::vector<CarObjectPtr> carsMissingFrom(const std::vector<CarObjectPtr>& local, const std::vector<ListedCar>& listed) {
  std::vector<CarObjectPtr> added;
  std::vector<CarObjectPtr> known = local;
  for (const auto& entry : listed) {
    CarObjectPtr car = carFromServer(entry);
    const bool present = std::any_of(known.begin(), known.end(), [&](const CarObjectPtr& other) {
      if (car->existsOnServer() && other->carID() == car->carID()) return true;
      return describesSameCar(*other, *car);
    });
    if (present) continue;
    known.push_back(car);
    added.push_back(car);
  }
  return added;
}
