// Fitting UTF-8 text into terminal columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

// Columns the text takes (one per character; the tables hold no wide characters).
std::size_t displayWidth(const std::string& text);
// The text cut to width columns, ending in "…" when cut.
std::string fitted(const std::string& text, std::size_t width);
// The text fitted and padded with spaces to exactly width columns (left-aligned, or right-aligned).
std::string padded(const std::string& text, std::size_t width, bool alignRight = false);
// The text in pieces of at most width columns (at least one column each), nothing left out.
std::vector<std::string> wrapped(const std::string& text, std::size_t width);

}  // namespace cli
