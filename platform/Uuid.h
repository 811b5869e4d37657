#pragma once

#include <string>

// A random (version 4) UUID from the OS's CSPRNG, upper case, 8-4-4-4-12.
std::string makeUUIDString();
// True for exactly the 36-character upper-case canonical form.
bool isCanonicalUUID(const std::string& text);
