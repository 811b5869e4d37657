// The account's cars as the server lists them, merged into the user's own list: a car
// already there (the same car id, or without one the same name, year, make and model) is
// not added twice; every other one becomes a car like those the user enters, with an id.
#pragma once

#include <vector>

#include "server/CarListReply.h"
#include "storage/CarObject.h"

// The listed cars the user's list lacks, in the listed order. A car the server names by
// its id keeps it and counts as on the server; one without gets a new id and is created
// there by the next sync.
std::vector<CarObjectPtr> carsMissingFrom(const std::vector<CarObjectPtr>& local, const std::vector<ListedCar>& listed);
