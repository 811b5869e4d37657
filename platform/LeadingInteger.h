// Numbers typed into form fields: read the way the forms have always read them.
#pragma once

#include <string>

// Leading blanks skipped, an optional sign, then digits up to the first other
// character; 0 without digits. Saturates instead of overflowing on very long digit runs.
long long leadingInteger(const std::string& text);
