// drivanta-cli cars: the stored car list, as the car list screen keeps it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/Files.h"
#include "platform/VisibleText.h"
#include "storage/CarEntry.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "storage/UploadFile.h"
#include "tools/drivanta-cli/CarChoice.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/TerminalScreen.h"
#include "tools/drivanta-cli/TerminalText.h"

namespace {

// A car never uploaded reads back with 1970-01-01; both mean "never".
std::optional<double> uploadedAt(const CarObject& car) {
  auto when = car.lastUpload();
  return when && *when > 0 ? when : std::nullopt;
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
  object["vin"] = text(car.VIN());  // last: the keys before it keep their places
  return object;
}

std::string waitingText(std::size_t files) {
  if (files == 0) return "none";
  return std::to_string(files) + (files == 1 ? " upload file" : " upload files");
}

// Replies recorded for the car and not yet uploaded: those in its upload files and those cached.
std::size_t waitingReplies(const CarObject& car) {
  std::size_t count = 0;
  for (const auto& file : carfolder::uploadFilesForCarID(car.carID())) {
    // Whatever the file's list holds is deleted with the car, replies or not.
    std::string refusal;
    auto records = parseBoundedJson(readTextFile(file).value_or(""), kUploadFileBounds, refusal);
    if (records && records->is_array()) count += records->size();
  }
  auto cached = ScanToolResponseCacheManager::defaultCacheManager().responsesForCar(car.carID());
  return count + (cached ? cached->size() : 0);
}

int listCars(bool json) {
  auto cars = CarObjectCacheManager::defaultCacheManager().cars();
  if (json) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& car : cars) array.push_back(carAsJson(*car));
    std::printf("%s\n", cli::jsonText(array).c_str());
    return 0;
  }
  if (cars.empty()) {
    std::printf("no cars\n");
    return 0;
  }
  // The identifier whole (commands take it). On a terminal the name takes what its width
  // leaves; elsewhere (pipes, files) nothing is cut.
  bool terminal = ::isatty(STDOUT_FILENO) == 1;
  std::size_t nameWidth = 4;
  for (const auto& car : cars) nameWidth = std::max(nameWidth, cli::displayWidth(visibleText(car->name().value_or("-"))));
  if (terminal) {
    constexpr std::size_t kOtherColumns = 36 + 2 + 2 + 4 + 2 + 5 + 2 + 15;  // identifier, year, mpg, waiting
    std::size_t width = cli::terminalWidth();
    nameWidth = std::min(nameWidth, width > kOtherColumns + 13 ? width - kOtherColumns : std::size_t{13});
  }
  // A VIN column only when a car has one, last, so that the columns before it keep their places.
  bool vins = std::any_of(cars.begin(), cars.end(), [](const CarObjectPtr& car) { return car->VIN().has_value(); });
  auto vinColumn = [vins](const std::string& waiting, const OptionalText& vin) {
    return vins ? cli::padded(waiting, 15) + "  " + visibleText(vin.value_or("-")) : waiting;
  };
  std::printf("%-36s  %s  %-4s  %5s  %s\n", "IDENTIFIER", cli::padded("NAME", nameWidth).c_str(), "YEAR", "MPG",
              vinColumn("WAITING", std::string("VIN")).c_str());
  for (const auto& car : cars) {
    std::printf("%-36s  %s  %s  %5.1f  %s\n", car->carID().value_or("-").c_str(),
                cli::padded(visibleText(car->name().value_or("-")), nameWidth).c_str(),
                cli::padded(visibleText(car->year().value_or("-")), 4).c_str(), car->averageMPG(),
                vinColumn(waitingText(carfolder::uploadFilesForCarID(car->carID()).size()), car->VIN()).c_str());
  }
  return 0;
}

int addCar(const std::vector<std::string>& args) {
  cli::Arguments options(args, {"--name", "--year", "--make", "--model", "--vin"}, {});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("cars add takes no argument " + options.positional()[0]);
  CarEntry entry{options.value("--name").value_or(""), options.value("--year").value_or(""),
                 options.value("--make").value_or(""), options.value("--model").value_or(""),
                 options.value("--vin").value_or("")};
  if (auto error = carEntryValidationError(entry)) return cli::fail(*error);
  auto car = newCarFromEntry(entry);
  auto& store = CarObjectCacheManager::defaultCacheManager();
  store.addCar(car);
  if (!store.persistArchive()) return cli::fail("could not write the car archive", 1);
  std::printf("%s\n", car->carID()->c_str());
  return 0;
}

int removeCar(const std::vector<std::string>& args) {
  cli::Arguments options(args, {}, {"--yes"});
  if (!options.ok()) return cli::fail(options.error());
  if (options.positional().size() != 1) return cli::fail("cars remove takes one car identifier");
  auto chosen = cli::chooseCar(options.positional()[0]);
  if (!chosen.car) return cli::fail(chosen.error, chosen.status);
  auto car = chosen.car;
  const std::string id = car->carID().value_or("");
  std::size_t waiting = waitingReplies(*car);
  if (waiting > 0 && !options.flag("--yes")) {
    std::string warning = car->name().value_or(id) + " has " + std::to_string(waiting) +
                          (waiting == 1 ? " recorded reply" : " recorded replies") +
                          " not yet uploaded; removing the car deletes them.";
    auto answer = cli::userConfirms(warning, "Type yes to remove: ");
    if (answer == cli::Confirmation::NotATerminal) return cli::refuseUnconfirmed("remove the car");
    if (answer == cli::Confirmation::No) {
      std::fprintf(stderr, "Not removed.\n");
      return cli::kExitFailed;
    }
  }
  if (auto refusal = CarObjectCacheManager::defaultCacheManager().removeCar(car)) {
    return cli::fail("not removed: " + *refusal, cli::kExitFailed);
  }
  std::printf("removed %s\n", id.c_str());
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
                     "cars [--json] | cars add --name N [--year Y --make M --model X --vin V] | cars remove CAR [--yes]", cars);
