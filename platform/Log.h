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

#define LOG_ENTRY() diagnosticlog::write(LogLevel::Entry, __PRETTY_FUNCTION__, __LINE__, nullptr)
#define LOG_EXIT() diagnosticlog::write(LogLevel::Exit, __PRETTY_FUNCTION__, __LINE__, nullptr)
#define LOG_DEBUG(...) diagnosticlog::write(LogLevel::Debug, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define LOG_INFO(...) diagnosticlog::write(LogLevel::Info, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define LOG_WARNING(...) diagnosticlog::write(LogLevel::Warning, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define LOG_ERROR(...) diagnosticlog::write(LogLevel::Error, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define LOG_EXCEPTION(error) diagnosticlog::writeException(__PRETTY_FUNCTION__, __LINE__, (error))
#define LOG_NSERROR(code, domain, description) \
  diagnosticlog::writeError(__PRETTY_FUNCTION__, __LINE__, (code), (domain), (description))
