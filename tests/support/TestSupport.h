// Helpers shared by the tests: a private temporary home, log capture, run-loop pumping.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME at a fresh temporary folder and
// gives the process fresh in-memory stores; removes the folder afterwards.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  const std::filesystem::path& root() const { return _root; }
  std::filesystem::path documents() const;  // XDG_DATA_HOME/Drivanta (made on demand)

 private:
  std::filesystem::path _root;
  std::string _oldHome, _oldData, _oldConfig;
};

// Collects every log line written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  std::size_t count(const std::string& fragment) const;  // lines containing fragment
  bool contains(const std::string& fragment) const { return count(fragment) > 0; }

 private:
  mutable std::mutex _lock;
  std::vector<std::string> _lines;
  int _token;
};

// Runs the main run loop until done() holds or the timeout passes.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Runs the main run loop for a while.
void pumpFor(std::chrono::milliseconds duration);

// Folder of the built tools (elm327-sim and the like).
std::filesystem::path toolsFolder();
