// elm327-sim: an ELM327 Wi-Fi adapter with a simulated car behind it, for tests and demos.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "tools/elm327-sim/CommandLog.h"
#include "tools/elm327-sim/Elm327Adapter.h"
#include "tools/elm327-sim/Options.h"
#include "tools/elm327-sim/PtyServer.h"
#include "tools/elm327-sim/Server.h"
#include "tools/simcar/SimulatedCar.h"

namespace {

constexpr const char* kDefaultProfile = "can11-500k";

std::filesystem::path resolveProfile(const std::string& requested) {
  std::string name = requested.empty() ? kDefaultProfile : requested;
  if (name.find('/') != std::string::npos || std::filesystem::exists(name)) return name;
  auto file = paths::simulatorProfilesFolder() / name;
  if (file.extension() != ".json") file += ".json";
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  elmsim::SimOptions options;
  try {
    options = elmsim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const elmsim::UsageError& e) {
    std::fprintf(stderr, "elm327-sim: %s\n", e.what());
    return 2;
  }
  if (options.help) {
    std::fputs(elmsim::helpText(), stdout);
    return 0;
  }
  try {
    elmsim::installStopHandlers();
    simcar::SimulatedCar car(simcar::loadCarProfile(resolveProfile(options.profile)), options.seed);
    elmsim::CommandLog log(options.verbose, options.traceFile);
    elmsim::Elm327Adapter adapter(car, options);
    log.note("car: " + car.profile().name);
    if (options.pty) elmsim::PtyServer(options, adapter, log).run();
    else elmsim::Server(options, adapter, log).run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "elm327-sim: %s\n", e.what());
    return 1;
  }
  return 0;
}
