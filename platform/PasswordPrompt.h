// A password typed by the user: from the terminal without echo, or one line of
// standard input when it is not a terminal.
#pragma once

#include <optional>
#include <string>

// The line without its line end; none at end of input. The prompt goes to standard
// error, only on a terminal.
std::optional<std::string> readPassword(const char* prompt);
