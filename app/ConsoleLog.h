// The optional log file: standard error redirected into a file in the documents folder.
#pragma once

#include <optional>
#include <string>

#include "platform/Bytes.h"

inline constexpr const char* kDebugLogFilename = "DrivantaLog.log";

class ConsoleLog {
 public:
  // The documents folder joined with the file name; none without a documents folder
  // or when the name is not one plain path component.
  static std::optional<std::string> pathForConsoleLog(const std::string& fileName);
  // Standard error appends to that file from now on (made with mode 0600 when
  // missing, existing content kept). A file that cannot be opened leaves standard
  // error where it was.
  static void redirectConsoleLogToDocumentFolder(const std::string& fileName);
  // Points standard error back at the console if it writes to a log file, then
  // deletes the file. Failures are ignored.
  static void removeConsoleLogFile(const std::string& fileName);
  static bool logFileExists(const std::string& fileName);
  // The whole file; none when it cannot be read.
  static OptionalBytes dataForLogFileAtPath(const std::string& path);
};
