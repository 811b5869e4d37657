// A pseudo-terminal that a test holds the master side of: the device a serial stream
// pair opens, with nothing answering unless the test writes.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

struct TestTerminal {
  TestTerminal() : master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pty");
    path = ::ptsname(master);
  }
  ~TestTerminal() { closeMaster(); }
  TestTerminal(const TestTerminal&) = delete;
  TestTerminal& operator=(const TestTerminal&) = delete;

  // The far end goes away: the line hangs up.
  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }

  int master;
  std::string path;
};
