// The server's log: one line per event on standard error, with the UTC time.
#pragma once

#include <string>

namespace serverlog {

void write(const std::string& text);

}  // namespace serverlog
