// Percent-encoding of argument values for URLs and form bodies.
#pragma once

#include <string>

// Every byte of the UTF-8 text except ASCII letters, digits and "-._~" becomes "%XX"
// (upper-case hexadecimal), so a value can never add or split arguments.
std::string percentEncoded(const std::string& text);
