// One trouble code explained for a terminal: the lines drivanta-cli prints for
// "explain" and for the codes that a car reports.
#pragma once

#include <string>
#include <vector>

#include "sensors/TroubleCodeDatabase.h"

enum class ExplanationFormat { Text, Json };

// The code's entries as one JSON object on one line,
//   {"code":"P0301","entries":[{"code":"P0301","manufacturer":"Generic","summary":"..."}]}
// or as text: the code on a line of its own, then "  manufacturer: summary" per entry.
// Ends with a line break. In JSON, text that is not valid UTF-8 comes out as replacement characters;
// in text, control characters and stray bytes come out as visible escapes.
std::string formatTroubleCodeExplanation(const std::string& code, const std::vector<TroubleCodeEntry>& entries,
                                         ExplanationFormat format);

// Looks the code up and formats its entries.
std::string explainTroubleCode(const TroubleCodeDatabase& database, const std::string& code,
                               ExplanationFormat format);
