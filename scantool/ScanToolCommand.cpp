#include "scantool/ScanToolCommand.h"

#include <cstdio>

#include "platform/Errors.h"

Bytes ScanToolCommand::data() { throw NotImplementedError("ScanToolCommand::data"); }

std::string ScanToolCommand::description() const {
  char text[32];
  std::snprintf(text, sizeof text, "mode %02X pid %02X", _mode, _pid);
  return text;
}
