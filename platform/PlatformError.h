// An error object handed up by the platform: integer code, domain, readable text.
#pragma once

#include <string>

struct PlatformError {
  int code = 0;
  std::string domain;
  std::string localizedDescription;
};
