// drivanta-cli: the diagnostic display's logic from a terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "storage/ReplyJournal.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {
void printUsage() {
  std::fprintf(stderr, "usage: drivanta-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
  for (const auto& [name, command] : cli::commands()) std::fprintf(stderr, "  %s\n", command.usage.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    printUsage();
    return argc < 2 ? 2 : 0;
  }
  auto found = cli::commands().find(argv[1]);
  if (found == cli::commands().end()) {
    printUsage();
    return cli::fail(std::string("unknown command ") + argv[1]);
  }
  // Replies that a killed recorder left in a car's journal become an upload file before
  // any command reads the cars or their replies.
  recoverReplyJournals();
  std::vector<std::string> args(argv + 2, argv + argc);
  return found->second.handler(args);
}
