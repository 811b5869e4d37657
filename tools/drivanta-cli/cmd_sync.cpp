// drivanta-cli sync: the car list's manual synchronisation with the server.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/VisibleText.h"
#include "server/CarListSync.h"
#include "server/SyncLock.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServerOption.h"

namespace {

// "NAME (2 upload files waiting)" or "NAME (not on the server)".
std::string whatIsLeft(const CarObject& car) {
  // Falls back from the name to the identifier and then to fixed text, so each car left behind can
  // be listed.
  std::string name = car.name().value_or(car.carID().value_or("unnamed car"));
  if (!car.existsOnServer()) return name + " (not on the server)";
  // Only exactly one takes the singular: "1 upload file", but "0 upload files".
  auto waiting = carfolder::uploadFilesForCarID(car.carID()).size();
  return name + " (" + std::to_string(waiting) + (waiting == 1 ? " upload file" : " upload files") + " waiting)";
}

// Why the run left something behind: the refusal or the failure to reach the server.
std::string whyNotAll(const CarListSync& run) {
  // The failure with details is asked for before the bare creationFailed() flag, which can only
  // give a general sentence. Empty text means that no reason is known, and summary() then leaves
  // that part out.
  if (run.creationFailure()) return run.creationFailure()->message("the new cars");
  if (run.creationFailed()) return "the server did not take the new cars";
  if (run.uploadFailure()) return run.uploadFailure()->message("an upload file");
  return {};
}

// Both conditions count. summary() and the exit status share this test, so the number printed and
// the status cannot disagree.
bool isDone(const CarObject& car) { return car.isSynchronized() && car.existsOnServer(); }

// An empty list passes, so a run without cars prints "synchronised 0 of 0 cars" and succeeds.
bool allSynchronised(const CarListSync& run) {
  return std::all_of(run.cars().begin(), run.cars().end(), [](const CarObjectPtr& car) { return isDone(*car); });
}

// "synchronised 1 of 2 cars: <why>; left: <cars>; set aside as unreadable: <files>"
std::string summary(const CarListSync& run) {
  std::size_t synchronised = 0;
  std::string left;
  for (const auto& car : run.cars()) {
    if (isDone(*car)) {
      ++synchronised;
    } else {
      // The separator goes in front of every entry but the first, so the list needs no trimming at
      // the end.
      left += (left.empty() ? "" : ", ") + whatIsLeft(*car);
    }
  }
  std::string text = "synchronised " + std::to_string(synchronised) + " of " + std::to_string(run.cars().size()) + " cars";
  // A reason is given only when a car was left behind.
  if (!left.empty()) {
    std::string why = whyNotAll(run);
    if (!why.empty()) text += ": " + why;
    text += "; left: " + left;
  }
  std::string aside;
  for (const auto& path : run.filesSetAside()) aside += (aside.empty() ? "" : ", ") + path.string();
  if (!aside.empty()) text += "; set aside as unreadable: " + aside;
  return text;
}

int syncCars(const std::vector<std::string>& args) {
  cli::Arguments options(args, {"--server"}, {});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("sync takes no argument " + options.positional()[0]);
  if (auto error = cli::beginServerCommand(options.value("--server"))) return cli::fail(*error);

  if (syncRunsElsewhere()) {
    std::fprintf(stderr, "drivanta-cli: another program is synchronising with the server; waiting for it to finish\n");
  }
  auto& store = CarObjectCacheManager::defaultCacheManager();
  auto run = CarListSync::initWithCars(store.cars());
  run->setFileObserver([](const CarObject& car, std::uint32_t tried, std::uint32_t total) {
    std::fprintf(stderr, "Uploading %s %u/%u\n", visibleText(car.name().value_or("")).c_str(), tried, total);
  });
  if (!run->syncCars()) return cli::fail("You must configure a Quenmarsh account in order to upload your saved data.");
  bool stopped = false;
  cli::runUntilDone([&] { return run->isFinished(); },
                    [&] {
                      stopped = true;
                      run->cancel();
                    });
  // Whatever the run got to (cars the server now knows) is kept, also when stopped.
  if (!store.persistArchive()) std::fprintf(stderr, "drivanta-cli: could not write the car archive\n");
  if (stopped) return cli::interrupted();
  std::printf("%s\n", visibleText(summary(*run)).c_str());
  return allSynchronised(*run) ? 0 : 1;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_syncCommand, "sync", "sync [--server URL]  (create new cars on the server, upload waiting replies)",
                     syncCars);
