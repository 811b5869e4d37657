#include "sensors/TroubleCodeExplanation.h"

#include <nlohmann/json.hpp>

std::string formatTroubleCodeExplanation(const std::string& code, const std::vector<TroubleCodeEntry>& entries,
                                         ExplanationFormat format) {
  if (format == ExplanationFormat::Text) {
    std::string text = code + "\n";
    for (const auto& entry : entries) text += "  " + entry.manufacturer + ": " + entry.summary + "\n";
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
