// What the drivanta-cli tests share: the built program and its JSON-lines output.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

inline std::filesystem::path cli() { return toolsFolder() / "drivanta-cli" / "drivanta-cli"; }

// One JSON object per line of output.
inline std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}
