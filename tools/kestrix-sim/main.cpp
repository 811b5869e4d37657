// kestrix-sim: the Kestrix Wi-Fi adapter simulator on 127.0.0.1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stop_token>
#include <string>

#include "tools/golink-sim/CarReplies.h"
#include "tools/kestrix-sim/KestrixServer.h"

namespace {

std::stop_source g_stop;

void requestStop(int) { g_stop.request_stop(); }

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kestrix-sim: %s\n", problem);
  std::fprintf(problem ? stderr : stdout,
               "usage: kestrix-sim [--port P] [--profile FILE|NAME] [--seed N]\n"
               "  --port P               TCP port on 127.0.0.1 (default 35000, 0: any free port)\n"
               "  --profile FILE|NAME    car profile (JSON); a bare NAME is looked up in the\n"
               "                         profiles folder next to the program (default can11-500k)\n"
               "  --seed N               seed of the engine model (default 1)\n");
  return problem ? 2 : 0;
}

bool number(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 35000, seed = 1;
  std::string profile;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") return usage(nullptr);
    if (i + 1 >= argc) return usage(("missing value for " + option).c_str());
    const char* value = argv[++i];
    if (option == "--port") {
      if (!number(value, 0, 65535, port)) return usage("--port takes a number from 0 to 65535");
    } else if (option == "--profile") {
      profile = value;
    } else if (option == "--seed") {
      if (!number(value, 0, 1L << 30, seed)) return usage("--seed takes a non-negative number");
    } else {
      return usage(("unknown option " + option).c_str());
    }
  }
  try {
    simcar::SimulatedCar car(simreplies::loadProfile(profile), static_cast<std::uint64_t>(seed));
    kestrixsim::KestrixServer server(car, static_cast<int>(port));
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    server.run(g_stop.get_token());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrix-sim: %s\n", error.what());
    return 1;
  }
  return 0;
}
