/*
 * Reads result values as the type a caller asks for, whatever type the engine delivered, and
 * builds the placeholder text for inserts of several rows. The accessors test the variant's types
 * in turn and convert where they can; a null reads as zero or as empty, so callers that must tell
 * the difference ask isNull() first. A column past the row's end throws std::out_of_range.
 */
#include "tools/drivanta-server/SqlConnection.h"

#include <charconv>
#include <cstdlib>

namespace syncstore {

bool SqlRow::isNull(std::size_t column) const { return std::holds_alternative<std::nullptr_t>(values.at(column)); }

std::int64_t SqlRow::integer(std::size_t column) const {
  const SqlValue& value = values.at(column);
  if (auto* number = std::get_if<std::int64_t>(&value)) return *number;
  // The cast drops the fraction: 2.9 reads as 2.
  if (auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
  if (auto* text = std::get_if<std::string>(&value)) {
    // Sums and the like that an engine gives as decimal text.
    std::int64_t parsed = 0;
    // Parsing stops at the first character that cannot belong to an integer, so "12.50" gives 12;
    // text that does not start with a number leaves the 0.
    std::from_chars(text->data(), text->data() + text->size(), parsed);
    return parsed;
  }
  return 0;
}

double SqlRow::real(std::size_t column) const {
  const SqlValue& value = values.at(column);
  if (auto* real = std::get_if<double>(&value)) return *real;
  if (auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
  if (auto* text = std::get_if<std::string>(&value)) return std::strtod(text->c_str(), nullptr);
  return 0;
}

std::string SqlRow::text(std::size_t column) const {
  const SqlValue& value = values.at(column);
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  if (auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (auto* bytes = std::get_if<Bytes>(&value)) return std::string(bytes->begin(), bytes->end());
  return {};
}

Bytes SqlRow::blob(std::size_t column) const {
  const SqlValue& value = values.at(column);
  if (auto* bytes = std::get_if<Bytes>(&value)) return *bytes;
  if (auto* text = std::get_if<std::string>(&value)) return Bytes(text->begin(), text->end());
  return {};
}

std::string placeholderRows(std::size_t rows, std::size_t columns) {
  std::string group = "(";
  for (std::size_t column = 0; column < columns; ++column) group += column == 0 ? "?" : ", ?";
  group += ")";
  std::string text;
  // The 2 is for the ", " between groups: three rows of "(?, ?)" reserve 24 characters and use 22.
  text.reserve(rows * (group.size() + 2));
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0) text += ", ";
    text += group;
  }
  return text;
}

}  // namespace syncstore
