#pragma once

#include <string>

// The server address built into this build (the CMake cache variable DRIVANTA_API_BASE_URL).
std::string builtInAPIBaseURL();
