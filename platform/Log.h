// The diagnostic log: one line per event, written whole to standard error.
//
//   [LEVEL] <function> (<line>): <text>
//
// Every line carries the writing function's full name and source line. Lines from
// different threads never interleave. Observers (tests, the support mail) may
// watch the lines as they are written.
#pragma once

#include <exception>
#include <functional>
#include <string>

enum class LogLevel { Entry, Exit, Debug, Info, Warning, Error, Exception, NSError };

namespace diagnosticlog {

// printf-style free text after the colon; ENTRY and EXIT lines take none.
void write(LogLevel level, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// "[EXCEPTION] f (n): name (reason || user info)" for an exception caught in a guarded block.
void writeException(const char* function, int line, const std::exception& error);
// "[NSError] f (n): (code:domain) Reason: description" for an error object from the platform.
void writeError(const char* function, int line, int code, const std::string& domain,
                const std::string& description);

// Whether a line at `level` would reach anyone (standard error or an observer): the
// LOG_ macros build a line, arguments included, only then.
bool hasReader(LogLevel level);

// Observers see each line as written (without the platform prefix). Returns a token.
using Observer = std::function<void(const std::string& line)>;
int addObserver(Observer observer);
void removeObserver(int token);

// Lines still go to standard error; set false to silence it (benchmarks only).
void setEchoToStandardError(bool echo);
// Lines below `level` (in the order of LogLevel) leave standard error out; observers still
// see every line. Default: every level.
void setLowestLevelOnStandardError(LogLevel level);

}  // namespace diagnosticlog

#define DIAGNOSTIC_LOG_LINE(level, ...) \
  (diagnosticlog::hasReader(level) ? diagnosticlog::write((level), __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__) : void())
#define LOG_ENTRY() DIAGNOSTIC_LOG_LINE(LogLevel::Entry, nullptr)
#define LOG_EXIT() DIAGNOSTIC_LOG_LINE(LogLevel::Exit, nullptr)
#define LOG_DEBUG(...) DIAGNOSTIC_LOG_LINE(LogLevel::Debug, __VA_ARGS__)
#define LOG_INFO(...) DIAGNOSTIC_LOG_LINE(LogLevel::Info, __VA_ARGS__)
#define LOG_WARNING(...) DIAGNOSTIC_LOG_LINE(LogLevel::Warning, __VA_ARGS__)
#define LOG_ERROR(...) DIAGNOSTIC_LOG_LINE(LogLevel::Error, __VA_ARGS__)
#define LOG_EXCEPTION(error) diagnosticlog::writeException(__PRETTY_FUNCTION__, __LINE__, (error))
#define LOG_NSERROR(code, domain, description) \
  diagnosticlog::writeError(__PRETTY_FUNCTION__, __LINE__, (code), (domain), (description))
