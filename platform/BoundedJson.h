// The one way JSON from outside the process (a server, a file, another program) is read.
//
// A JSON reader handles any depth, but copying, comparing or writing the value recurses
// once per level, so a text nested a few hundred thousand deep ends the program when it
// is used. The text is measured first: too long or nested too deep, it is refused with
// a reason before anything is built from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct JsonBounds {
  std::size_t maxBytes;
  std::size_t maxDepth = 32;  // every JSON text the programs read is a few levels deep
};

// The value, or none with refusal set to why ("nested deeper than 32 levels", "not JSON (...)").
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, const JsonBounds& bounds, std::string& refusal);
std::optional<nlohmann::ordered_json> parseBoundedOrderedJson(std::string_view text, const JsonBounds& bounds,
                                                               std::string& refusal);
