// Writes the rows into a fresh SQLite file in the layout the look-up reads by position.
#pragma once

#include <string>
#include <vector>

#include "tools/dtc-dbgen/TroubleCodeSource.h"

// Builds the file next to path and renames it into place, so an interrupted build
// never leaves half a database behind. Returns an error text, empty on success.
std::string writeTroubleCodeDatabase(const std::string& path, const std::vector<TroubleCodeRow>& rows);
