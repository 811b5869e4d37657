#include "platform/BoundedJson.h"

#include <algorithm>

namespace {

// The deepest nesting of arrays and objects in text, counted without building anything;
// stops early once deeper than limit.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

template <class Json>
std::optional<Json> parseWithin(std::string_view text, const JsonBounds& bounds, std::string& refusal) {
  if (text.size() > bounds.maxBytes) {
    refusal = "longer than " + std::to_string(bounds.maxBytes) + " bytes";
    return std::nullopt;
  }
  if (jsonNestingDepth(text, bounds.maxDepth) > bounds.maxDepth) {
    refusal = "nested deeper than " + std::to_string(bounds.maxDepth) + " levels";
    return std::nullopt;
  }
  // The reader checks UTF-8; its message names the place of the first mistake.
  try {
    auto value = Json::parse(text);
    refusal.clear();
    return value;
  } catch (const nlohmann::json::exception& error) {
    refusal = std::string("not JSON (") + error.what() + ")";
    return std::nullopt;
  }
}

}  // namespace

std::optional<nlohmann::json> parseBoundedJson(std::string_view text, const JsonBounds& bounds, std::string& refusal) {
  return parseWithin<nlohmann::json>(text, bounds, refusal);
}

std::optional<nlohmann::ordered_json> parseBoundedOrderedJson(std::string_view text, const JsonBounds& bounds,
                                                               std::string& refusal) {
  return parseWithin<nlohmann::ordered_json>(text, bounds, refusal);
}
