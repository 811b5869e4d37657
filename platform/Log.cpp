#include "platform/Log.h"

#include <cxxabi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/VisibleText.h"

namespace diagnosticlog {
namespace {

std::mutex g_writeLock;  // one whole line at a time, observers included
std::map<int, Observer> g_observers;
std::atomic<std::size_t> g_observerCount{0};  // read without the lock by hasReader
int g_nextToken = 1;
std::atomic<bool> g_echo{true};
std::atomic<int> g_lowestEchoedLevel{static_cast<int>(LogLevel::Entry)};

const char* tagFor(LogLevel level) {
  switch (level) {
    case LogLevel::Entry: return "ENTRY";
    case LogLevel::Exit: return "EXIT";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Exception: return "EXCEPTION";
    case LogLevel::NSError: return "NSError";
  }
  return "?";
}

std::string processName() {
  char buffer[256];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "drivanta";
  buffer[n] = '\0';
  std::string path(buffer);
  return path.substr(path.find_last_of('/') + 1);
}

// Time stamp, process name and pid:tid before each line, like a platform console.
std::string platformPrefix() {
  static const std::string name = processName();
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char prefix[160];
  std::snprintf(prefix, sizeof prefix, "%s.%03lld %s[%d:%ld] ", stamp, static_cast<long long>(millis),
                name.c_str(), static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)));
  return prefix;
}

// Lines carry what adapters, servers and files said: shown with their control characters escaped.
void emit(LogLevel level, const std::string& rawLine) {
  const std::string line = visibleText(rawLine);
  std::string whole = platformPrefix() + line + "\n";
  std::lock_guard<std::mutex> hold(g_writeLock);
  if (g_echo.load() && static_cast<int>(level) >= g_lowestEchoedLevel.load()) {
    // One write call per line keeps lines whole even next to other writers of fd 2.
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
  }
  for (auto& [token, observer] : g_observers) observer(line);
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) return format;
  std::string text(static_cast<size_t>(needed), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    std::free);
  return status == 0 && readable ? readable.get() : name;
}

}  // namespace

void write(LogLevel level, const char* function, int line, const char* format, ...) {
  std::string text = "[" + std::string(tagFor(level)) + "] " + function + " (" + std::to_string(line) + ")";
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    text += ": " + vformat(format, args);
    va_end(args);
  }
  emit(level, text);
}

void writeException(const char* function, int line, const std::exception& error) {
  emit(LogLevel::Exception, "[EXCEPTION] " + std::string(function) + " (" + std::to_string(line) + "): " +
       demangled(typeid(error).name()) + " (" + error.what() + " || (null))");
}

void writeError(const char* function, int line, int code, const std::string& domain,
                const std::string& description) {
  emit(LogLevel::NSError, "[NSError] " + std::string(function) + " (" + std::to_string(line) + "): (" + std::to_string(code) +
       ":" + domain + ") Reason: " + description);
}

int addObserver(Observer observer) {
  std::lock_guard<std::mutex> hold(g_writeLock);
  int token = g_nextToken++;
  g_observers.emplace(token, std::move(observer));
  g_observerCount.store(g_observers.size());
  return token;
}

void removeObserver(int token) {
  std::lock_guard<std::mutex> hold(g_writeLock);
  g_observers.erase(token);
  g_observerCount.store(g_observers.size());
}

bool hasReader(LogLevel level) {
  if (g_observerCount.load(std::memory_order_relaxed) > 0) return true;
  return g_echo.load(std::memory_order_relaxed) &&
         static_cast<int>(level) >= g_lowestEchoedLevel.load(std::memory_order_relaxed);
}

void setEchoToStandardError(bool echo) { g_echo.store(echo); }

void setLowestLevelOnStandardError(LogLevel level) { g_lowestEchoedLevel.store(static_cast<int>(level)); }

}  // namespace diagnosticlog
