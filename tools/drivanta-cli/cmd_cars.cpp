// drivanta-cli cars: the stored car list, as the car list screen keeps it.
#include <cstdio>
#include <ctime>

#include "platform/Uuid.h"
#include "storage/CarEntry.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

// A car never uploaded reads back with 1970-01-01; both mean "never".
std::optional<double> uploadedAt(const CarObject& car) {
  auto when = car.lastUpload();
  return when && *when > 0 ? when : std::nullopt;
}

std::string utcText(double secondsSince1970) {
  auto moment = static_cast<std::time_t>(secondsSince1970);
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

nlohmann::ordered_json carAsJson(const CarObject& car) {
  auto text = [](const OptionalText& value) { return value ? nlohmann::ordered_json(*value) : nullptr; };
  auto when = uploadedAt(car);
  nlohmann::ordered_json object;
  object["car_id"] = text(car.carID());
  object["name"] = text(car.name());
  object["year"] = text(car.year());
  object["make"] = text(car.make());
  object["model"] = text(car.model());
  object["averageMPG"] = car.averageMPG();
  object["lastUpload"] = when ? nlohmann::ordered_json(*when) : nullptr;
  object["existsOnServer"] = car.existsOnServer();
  object["synchronized"] = car.isSynchronized();
  object["uploadFilesWaiting"] = carfolder::uploadFilesForCarID(car.carID()).size();
  return object;
}

int listCars(bool json) {
  auto cars = CarObjectCacheManager::defaultCacheManager().cars();
  if (json) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& car : cars) array.push_back(carAsJson(*car));
    std::printf("%s\n", array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return 0;
  }
  if (cars.empty()) {
    std::printf("no cars\n");
    return 0;
  }
  std::printf("%-36s  %-16s  %-4s  %-12s  %-12s  %7s  %-25s  %-6s  %-6s  %s\n", "IDENTIFIER", "NAME", "YEAR", "MAKE",
              "MODEL", "MPG", "LAST UPLOAD", "SERVER", "SYNCED", "FILES");
  for (const auto& car : cars) {
    auto when = uploadedAt(*car);
    std::printf("%-36s  %-16s  %-4s  %-12s  %-12s  %7.1f  %-25s  %-6s  %-6s  %zu\n", car->carID().value_or("-").c_str(),
                car->name().value_or("-").c_str(), car->year().value_or("-").c_str(),
                car->make().value_or("-").c_str(), car->model().value_or("-").c_str(), car->averageMPG(),
                when ? utcText(*when).c_str() : "never", car->existsOnServer() ? "yes" : "no",
                car->isSynchronized() ? "yes" : "no", carfolder::uploadFilesForCarID(car->carID()).size());
  }
  return 0;
}

int addCar(const std::vector<std::string>& args) {
  cli::Arguments options(args, {"--name", "--year", "--make", "--model"}, {});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("cars add takes no argument " + options.positional()[0]);
  CarEntry entry{options.value("--name").value_or(""), options.value("--year").value_or(""),
                 options.value("--make").value_or(""), options.value("--model").value_or("")};
  if (auto error = carEntryValidationError(entry)) return cli::fail(*error);
  auto car = newCarFromEntry(entry);
  auto& store = CarObjectCacheManager::defaultCacheManager();
  store.addCar(car);
  if (!store.persistArchive()) return cli::fail("could not write the car archive", 1);
  std::printf("%s\n", car->carID()->c_str());
  return 0;
}

int removeCar(const std::vector<std::string>& args) {
  if (args.size() != 1) return cli::fail("cars remove takes one car identifier");
  if (!isCanonicalUUID(args[0])) return cli::fail("not a car identifier (upper-case UUID): " + args[0]);
  auto& store = CarObjectCacheManager::defaultCacheManager();
  auto car = store.carForID(args[0]);
  if (!car) return cli::fail("no car " + args[0], 1);
  store.removeCar(car);
  std::printf("removed %s\n", args[0].c_str());
  return 0;
}

int cars(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "add") return addCar({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "remove") return removeCar({args.begin() + 1, args.end()});
  cli::Arguments options(args, {}, {"--json"});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("unknown cars command " + options.positional()[0]);
  return listCars(options.flag("--json"));
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_cars, "cars",
                     "cars [--json] | cars add --name N [--year Y --make M --model X] | cars remove ID", cars);
