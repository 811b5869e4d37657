#include "tools/drivanta-cli/CliLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "app/ConsoleLog.h"
#include "app/SettingsManager.h"
#include "platform/Log.h"

namespace cli {

void configureDiagnosticLog(bool verbose) {
  diagnosticlog::setEchoToStandardError(verbose);
  if (!SettingsManager::defaultManager().debugLoggingEnabled()) return;
  auto path = ConsoleLog::pathForConsoleLog(kDebugLogFilename);
  if (!path) return;
  // Kept open for the life of the program; one write per line keeps lines whole.
  static int file = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  diagnosticlog::addObserver([](const std::string& line) {
    std::string whole = line + "\n";
    [[maybe_unused]] auto written = ::write(file, whole.data(), whole.size());
  });
}

}  // namespace cli
