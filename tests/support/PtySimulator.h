// The ELM327 simulator on a pseudo-terminal (`elm327-sim --pty`), as a USB or Bluetooth
// adapter appears to the program: a serial device path instead of a host and port.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

class PtySimulator {
 public:
  // Starts `elm327-sim --pty ARGUMENTS...` with its output in outputFolder and reads the
  // terminal it announces. Throws std::runtime_error when it does not come up.
  PtySimulator(const std::filesystem::path& outputFolder, const std::vector<std::string>& arguments = {});
  ~PtySimulator();
  PtySimulator(const PtySimulator&) = delete;
  PtySimulator& operator=(const PtySimulator&) = delete;

  const std::string& devicePath() const { return _devicePath; }
  // Ends the simulator: its terminal goes away, as an unplugged cable does.
  void stop();

 private:
  std::unique_ptr<ChildProcess> _process;
  std::string _devicePath;
};
