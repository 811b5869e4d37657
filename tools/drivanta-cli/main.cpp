// drivanta-cli: the diagnostic display's logic from a terminal.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DrivantaAppDelegate.h"
#include "tools/drivanta-cli/CliLog.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

constexpr const char* kExitStatusHelp =
    "exit status: 0 success; 1 the work failed (adapter, car, server, files); 2 bad usage\n";

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const auto& [name, command] : cli::commands()) names.push_back(name);
  return names;
}

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: drivanta-cli COMMAND [ARGUMENTS] [--verbose]\n"
               "       drivanta-cli COMMAND --help | --help | --version\n\ncommands:\n");
  for (const auto& [name, command] : cli::commands()) std::fprintf(out, "  %s\n", command.usage.c_str());
  std::fprintf(out, "\n%s", kExitStatusHelp);
}

bool isHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printUsage(stderr);
    return cli::kExitUsage;
  }
  const std::string name = args.front();
  if (isHelp(name) || name == "help") {
    printUsage(stdout);
    return cli::kExitSuccess;
  }
  if (name == "--version") {
    std::printf("drivanta-cli %s\n", DRIVANTA_VERSION);
    return cli::kExitSuccess;
  }
  auto found = cli::commands().find(name);
  if (found == cli::commands().end()) {
    std::string text = "unknown command " + name;
    if (auto suggestion = cli::closestMatch(name, commandNames())) text += " (did you mean " + *suggestion + "?)";
    text += "; drivanta-cli --help lists the commands";
    return cli::fail(text);
  }
  args.erase(args.begin());
  if (std::any_of(args.begin(), args.end(), isHelp)) {
    std::printf("usage: drivanta-cli %s\n\n%s", found->second.usage.c_str(), kExitStatusHelp);
    return cli::kExitSuccess;
  }
  auto verbose = std::find(args.begin(), args.end(), "--verbose");
  cli::configureDiagnosticLog(verbose != args.end());
  if (verbose != args.end()) args.erase(verbose);
  // Replies that a killed recorder left in a car's journal become an upload file before
  // any command reads the cars or their replies.
  DrivantaAppDelegate::openStoredReplies();
  return found->second.handler(args);
}
