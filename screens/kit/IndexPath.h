// A row of a sectioned table.
#pragma once

#include <compare>

struct IndexPath {
  int section = 0;
  int row = 0;
  auto operator<=>(const IndexPath&) const = default;
};
