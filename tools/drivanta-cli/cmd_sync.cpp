// drivanta-cli sync: the car list's manual synchronisation with the server.
#include <cstdio>
#include <string>

#include "server/CarListSync.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServerOption.h"

namespace {

// "NAME (2 upload files waiting)" or "NAME (not on the server)".
std::string whatIsLeft(const CarObject& car) {
  std::string name = car.name().value_or(car.carID().value_or("unnamed car"));
  if (!car.existsOnServer()) return name + " (not on the server)";
  auto waiting = carfolder::uploadFilesForCarID(car.carID()).size();
  return name + " (" + std::to_string(waiting) + (waiting == 1 ? " upload file" : " upload files") + " waiting)";
}

int syncCars(const std::vector<std::string>& args) {
  cli::Arguments options(args, {"--server"}, {});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("sync takes no argument " + options.positional()[0]);
  if (auto error = cli::serverOptionError(options.value("--server"))) return cli::fail(*error);
  cli::ServerOverride server(options.value("--server"));

  auto& store = CarObjectCacheManager::defaultCacheManager();
  auto run = CarListSync::initWithCars(store.cars());
  run->setFileObserver([](const CarObject& car, std::uint32_t tried, std::uint32_t total) {
    std::fprintf(stderr, "Uploading %s %u/%u\n", car.name().value_or("").c_str(), tried, total);
  });
  if (!run->syncCars()) return cli::fail("You must configure a Quenmarsh account in order to upload your saved data.");
  // Each request ends by itself (time-outs), so a stop request only waits for the current one.
  cli::runUntilDone([&] { return run->isFinished(); }, [] {});
  if (!store.persistArchive()) std::fprintf(stderr, "drivanta-cli: could not write the car archive\n");

  std::string left;
  std::size_t synchronised = 0;
  for (const auto& car : run->cars()) {
    if (car->isSynchronized() && car->existsOnServer()) {
      ++synchronised;
    } else {
      left += (left.empty() ? "" : ", ") + whatIsLeft(*car);
    }
  }
  std::size_t total = run->cars().size();
  if (left.empty()) {
    std::printf("synchronised %zu of %zu cars\n", synchronised, total);
    return 0;
  }
  std::printf("synchronised %zu of %zu cars%s; left: %s\n", synchronised, total,
              run->creationFailed() ? " (the server did not take the new cars)" : "", left.c_str());
  return 1;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_syncCommand, "sync", "sync [--server URL]  (create new cars on the server, upload waiting replies)",
                     syncCars);
