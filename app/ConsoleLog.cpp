#include "app/ConsoleLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

std::mutex g_consoleLock;
int g_console = -1;  // a copy of standard error as it was before the first redirection

bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::optional<std::string> ConsoleLog::pathForConsoleLog(const std::string& fileName) {
  if (!isPlainFileName(fileName)) return std::nullopt;
  auto documents = paths::documentsFolder();
  if (!documents) return std::nullopt;
  return (*documents / fileName).string();
}

void ConsoleLog::redirectConsoleLogToDocumentFolder(const std::string& fileName) {
  auto path = pathForConsoleLog(fileName);
  if (!path) {
    LOG_ERROR("No place for the log file %s; standard error stays on the console", fileName.c_str());
    return;
  }
  int file = ::open(path->c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) {
    LOG_ERROR("Cannot open the log file %s (%s); standard error stays where it was", path->c_str(),
              std::strerror(errno));
    return;
  }
  std::lock_guard<std::mutex> hold(g_consoleLock);
  if (g_console < 0) g_console = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::fflush(stderr);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
}

void ConsoleLog::removeConsoleLogFile(const std::string& fileName) {
  try {
    {
      // Back to the console rather than closed: a closed descriptor 2 would be
      // handed to the next file or socket opened, which would then receive log lines.
      std::lock_guard<std::mutex> hold(g_consoleLock);
      if (g_console >= 0) {
        std::fflush(stderr);
        ::dup2(g_console, STDERR_FILENO);
      }
    }
    auto path = pathForConsoleLog(fileName);
    std::error_code ignored;
    if (path) std::filesystem::remove(*path, ignored);
  } catch (const std::exception&) {
    // nothing to report: an old log file left behind does no harm
  }
}

bool ConsoleLog::logFileExists(const std::string& fileName) {
  auto path = pathForConsoleLog(fileName);
  std::error_code ignored;
  return path && std::filesystem::is_regular_file(*path, ignored);
}

OptionalBytes ConsoleLog::dataForLogFileAtPath(const std::string& path) { return readFile(path); }
