/*
 * Gives a test its own home folders and stores, a copy of the log lines, and ways to drive the
 * main run loop. TemporaryHome changes the environment and the standard stores of the whole
 * process, so two of them must be nested, not overlapped. The pumping functions run the loop on
 * the caller's stack, so posted calls happen inside them.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <random>

#include "platform/CredentialStore.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace {
std::string getenvOr(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
void restore(const char* name, const std::string& value) {
  // getenvOr() gives "" for an unset variable, so an empty value removes the variable instead of
  // setting it to nothing.
  if (value.empty()) ::unsetenv(name);
  else ::setenv(name, value.c_str(), 1);
}
}  // namespace

TemporaryHome::TemporaryHome()
    : _oldHome(getenvOr("HOME")), _oldData(getenvOr("XDG_DATA_HOME")), _oldConfig(getenvOr("XDG_CONFIG_HOME")) {
  std::string pattern = (std::filesystem::temp_directory_path() / "drivanta-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X, so it needs a writable buffer and not a
  // literal.
  _root = ::mkdtemp(pattern.data());
  std::filesystem::create_directories(_root / "data");
  std::filesystem::create_directories(_root / "config");
  ::setenv("HOME", _root.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (_root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (_root / "config").c_str(), 1);
  KeyValueStore::setStandard(nullptr);
  CredentialStore::setStandard(std::make_shared<MemoryCredentialStore>());
}

TemporaryHome::~TemporaryHome() {
  KeyValueStore::setStandard(nullptr);
  CredentialStore::setStandard(nullptr);
  std::error_code ignored;
  // The error_code form reports a failed removal without throwing, which would end the process
  // from inside a destructor.
  std::filesystem::remove_all(_root, ignored);
  restore("HOME", _oldHome);
  restore("XDG_DATA_HOME", _oldData);
  restore("XDG_CONFIG_HOME", _oldConfig);
}

std::filesystem::path TemporaryHome::documents() const { return _root / "data" / "Drivanta"; }

// _token is declared last, so the lock and the list exist before the observer that uses them is
// registered.
LogCapture::LogCapture()
    : _token(diagnosticlog::addObserver([this](const std::string& line) {
        std::lock_guard<std::mutex> hold(_lock);
        _lines.push_back(line);
      })) {}

LogCapture::~LogCapture() { diagnosticlog::removeObserver(_token); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _lines;
}

std::size_t LogCapture::count(const std::string& fragment) const {
  std::lock_guard<std::mutex> hold(_lock);
  std::size_t n = 0;
  for (const auto& line : _lines) n += line.find(fragment) != std::string::npos ? 1u : 0u;
  return n;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // In short slices, so that a condition no posted call changes (a file, a child's
  // output) is looked at again soon.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!mainRunLoop().runUntil(done, std::chrono::milliseconds(10))) {
    // One last look, as the condition may have come true since the slice ended.
    if (std::chrono::steady_clock::now() >= deadline) return done();
  }
  return true;
}

void pumpFor(std::chrono::milliseconds duration) {
  // The condition never holds, so only the duration ends the run.
  mainRunLoop().runUntil([] { return false; }, duration);
}

std::filesystem::path toolsFolder() {
  const char* value = std::getenv("DRIVANTA_TOOLS_DIR");
  // A variable that is set but empty falls back to the build's folder as well.
  return value && value[0] != '\0' ? value : DRIVANTA_BUILD_TOOLS_DIR;
}
