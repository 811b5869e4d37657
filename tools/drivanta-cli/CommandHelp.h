// What "drivanta-cli COMMAND --help" and "drivanta-cli help COMMAND" print: the usage
// line, what the command does, its options one a line with their defaults, an example.
#pragma once

#include <string>

namespace cli {

inline constexpr const char* kExitStatusHelp =
    "exit status: 0 success; 1 the work failed (adapter, car, server, files); 2 bad usage; 130 interrupted (Ctrl-C)\n";

// The whole help of a registered command; empty for a name that is none.
std::string commandHelp(const std::string& name);

}  // namespace cli
