// drivanta-cli: the diagnostic display's logic from a terminal.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/DrivantaAppDelegate.h"
#include "platform/KeyValueStore.h"
#include "platform/Notifications.h"
#include "platform/VisibleText.h"
#include "storage/ReplyJournal.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "storage/StorageWriteFailure.h"
#include "tools/drivanta-cli/CliLog.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/CommandHelp.h"

namespace {

// Lists the names in the order commands() yields them, as candidates for closestMatch when a name
// is mistyped.
std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const auto& [name, command] : cli::commands()) names.push_back(name);
  return names;
}

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: drivanta-cli COMMAND [ARGUMENTS] [--verbose]\n"
               "       drivanta-cli COMMAND --help | help COMMAND | --help | --version\n\ncommands:\n");
  for (const auto& [name, command] : cli::commands()) std::fprintf(out, "  %s\n", command.usage.c_str());
  std::fprintf(out, "\n%s", cli::kExitStatusHelp);
}

bool isHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

int unknownCommand(const std::string& name) {
  std::string text = "unknown command " + name;
  if (auto suggestion = cli::closestMatch(name, commandNames())) text += " (did you mean " + *suggestion + "?)";
  return cli::fail(text + "; drivanta-cli --help lists the commands");
}

int printHelp(const std::vector<std::string>& args) {
  if (args.empty()) {
    printUsage(stdout);
    return cli::kExitSuccess;
  }
  if (args.size() > 1) return cli::fail("help takes one command name");
  std::string help = cli::commandHelp(args.front());
  if (help.empty()) return unknownCommand(args.front());
  std::fputs(help.c_str(), stdout);
  return cli::kExitSuccess;
}

// Everything written reached its place, or the run failed (a full disk, a closed file).
int checkedOutput(int status) {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  std::string why = errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
  std::fprintf(stderr, "drivanta-cli: could not write the output%s\n", why.c_str());
  return status == cli::kExitSuccess ? cli::kExitFailed : status;
}

// A write of recorded data that fails (a full disk) is said at once, on standard error.
void sayFailedWritesAtOnce() {
  NotificationCenter::defaultCenter().addObserver(kRecordedDataNotWrittenNotification, [](const Notification& note) {
    if (const auto* text = std::any_cast<std::string>(&note.object)) cli::fail(*text, cli::kExitFailed);
  });
}

// The command's status, unless recorded data could not all be written: then that is said and it failed.
int statusAfterWrites(int status) {
  if (recordedDataWriteFailures() == 0) return status;
  std::string text = "not everything recorded could be written";
  if (auto dropped = ScanToolResponseCacheManager::defaultCacheManager().droppedResponses()) {
    text += "; " + std::to_string(dropped) + " replies were dropped while the disk was full";
  }
  return cli::fail(text, cli::kExitFailed);
}

// A settings file that could not be read was set aside; this run says so, once.
void reportDamagedSettings() {
  if (auto notice = KeyValueStore::standard()->damageNotice()) std::fprintf(stderr, "drivanta-cli: %s\n", visibleText(*notice).c_str());
}

int runCommand(std::vector<std::string> args) {
  if (args.empty()) {
    printUsage(stderr);
    return cli::kExitUsage;
  }
  const std::string name = args.front();
  args.erase(args.begin());
  if (isHelp(name) || name == "help") return printHelp(args);
  if (name == "--version") {
    std::printf("drivanta-cli %s\n", DRIVANTA_VERSION);
    return cli::kExitSuccess;
  }
  auto found = cli::commands().find(name);
  if (found == cli::commands().end()) return unknownCommand(name);
  // Options end at "--": what follows is the command's, even "--help".
  auto options = std::find(args.begin(), args.end(), "--");
  if (std::any_of(args.begin(), options, isHelp)) return printHelp({name});
  cli::setJsonOutput(std::find(args.begin(), options, "--json") != options);
  auto verbose = std::find(args.begin(), options, "--verbose");
  cli::configureDiagnosticLog(verbose != options);
  if (verbose != options) args.erase(verbose);
  reportDamagedSettings();
  // No failure ends the program unexplained: it becomes a message and the exit status.
  try {
    sayFailedWritesAtOnce();
    // Replies that a killed recorder left in a car's journal become an upload file before
    // any command reads the cars or their replies.
    DrivantaAppDelegate::openStoredReplies();
    int status = statusAfterWrites(found->second.handler(args));
    return cli::stopRequested() ? cli::interruptedStatus() : status;
  } catch (const std::exception& error) {
    return cli::fail(error.what(), cli::kExitFailed);
  } catch (...) {
    return cli::fail("the command ended with an unexpected error", cli::kExitFailed);
  }
}

}  // namespace

int main(int argc, char** argv) { return checkedOutput(runCommand(std::vector<std::string>(argv + 1, argv + argc))); }
