// elm327-sim: an ELM327 Wi-Fi adapter with a simulated car behind it, for tests and demos.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/elm327-sim/CommandLog.h"
#include "tools/elm327-sim/Elm327Adapter.h"
#include "tools/elm327-sim/Options.h"
#include "tools/elm327-sim/Server.h"
#include "tools/simcar/SimulatedCar.h"

namespace {

constexpr const char* kDefaultProfile = "can11-500k";

// The profiles folder sits next to the program's own folder (<tools>/profiles), or in
// <prefix>/share/drivanta/profiles once installed.
std::filesystem::path profilesFolder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "profiles";
  auto installed = self.parent_path().parent_path() / "share" / "drivanta" / "profiles";
  if (std::filesystem::is_directory(installed, error)) return installed;
  return self.parent_path().parent_path() / "profiles";
}

std::filesystem::path resolveProfile(const std::string& requested) {
  std::string name = requested.empty() ? kDefaultProfile : requested;
  if (name.find('/') != std::string::npos || std::filesystem::exists(name)) return name;
  auto file = profilesFolder() / name;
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
    elmsim::Server(options, adapter, log).run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "elm327-sim: %s\n", e.what());
    return 1;
  }
  return 0;
}
