#include "app/BuiltInServer.h"

std::string builtInAPIBaseURL() { return DRIVANTA_API_BASE_URL; }
