#include "sensors/TroubleCodeExplanation.h"

#include <nlohmann/json.hpp>

#include "platform/VisibleText.h"

std::string formatTroubleCodeExplanation(const std::string& code, const std::vector<TroubleCodeEntry>& entries,
                                         ExplanationFormat format) {
  if (format == ExplanationFormat::Text) {
    std::string text = code + "\n";
    // The database is a file in the user's folder: its texts are shown, never obeyed by the terminal.
    for (const auto& entry : entries) text += "  " + visibleText(entry.manufacturer) + ": " + visibleText(entry.summary) + "\n";
    return text;
  }
  auto list = nlohmann::ordered_json::array();
  for (const auto& entry : entries)
    list.push_back({{"code", entry.code}, {"manufacturer", entry.manufacturer}, {"summary", entry.summary}});
  nlohmann::ordered_json object = {{"code", code}, {"entries", std::move(list)}};
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string explainTroubleCode(const TroubleCodeDatabase& database, const std::string& code,
                               ExplanationFormat format) {
  return formatTroubleCodeExplanation(code, database.entriesForTroubleCode(code), format);
}
