#include "tests/support/PtySimulator.h"

#include <csignal>
#include <stdexcept>
#include <thread>

#include "tests/support/Elm327Simulator.h"

namespace {
constexpr auto kPtyStartLimit = std::chrono::seconds(15);  // generous for sanitizer builds
constexpr auto kPtyStopLimit = std::chrono::seconds(3);
const std::string kPtyAnnouncement = "listening on ";
}  // namespace

PtySimulator::PtySimulator(const std::filesystem::path& outputFolder, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"--pty"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  _process = std::make_unique<ChildProcess>(Elm327Simulator::binary(), words, outputFolder);
  auto deadline = std::chrono::steady_clock::now() + kPtyStartLimit;
  for (;;) {
    std::string out = _process->standardOutput();
    auto lineEnd = out.find('\n');
    if (lineEnd != std::string::npos) {
      if (out.rfind(kPtyAnnouncement, 0) != 0) break;
      _devicePath = out.substr(kPtyAnnouncement.size(), lineEnd - kPtyAnnouncement.size());
      return;
    }
    if (_process->wait(std::chrono::milliseconds(10)) || std::chrono::steady_clock::now() > deadline) break;
  }
  std::string error = _process->standardError();
  stop();
  throw std::runtime_error("elm327-sim --pty did not come up: " + error);
}

PtySimulator::~PtySimulator() { stop(); }

void PtySimulator::stop() {
  if (!_process) return;
  _process->signal(SIGTERM);
  _process->wait(kPtyStopLimit);
  _process.reset();  // killed if it is still running
}
