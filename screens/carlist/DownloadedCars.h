// The account's car list as the server sends it, merged into the user's own list: a car
// already there (the same car id, or without one the same name, year, make and model) is
// not added twice; every other one becomes a car like those the user enters, with an id.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "storage/CarObject.h"

struct DownloadedCars {
  std::size_t listed = 0;          // cars the reply lists
  std::vector<CarObjectPtr> added;  // the ones the user's list lacks, in the reply's order
};

// None when the reply holds no list of cars ("cars" → "car" as an array). A car the server
// names by a canonical "car_id" keeps it and counts as on the server; one without gets a
// new id and is created there by the next sync.
std::optional<DownloadedCars> carsMissingFrom(const std::vector<CarObjectPtr>& local, const nlohmann::json& reply);
