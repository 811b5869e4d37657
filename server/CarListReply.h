// The server's reply to the car list request (GET /v2/cars/), read in one place for the
// car list's download and drivanta-cli download-cars.
#pragma once

#include <string>
#include <vector>

#include "platform/Bytes.h"

class QMServerResponse;

// One car as the server lists it. A text member sent as a string is taken as it is, one
// sent as a number as its decimal text; null, missing or any other kind reads as none.
struct ListedCar {
  OptionalText name, year, make, model;
  OptionalText carID;  // only a canonical car identifier; anything else reads as none
};

struct CarListReply {
  enum class Outcome {
    Cars,         // cars: at least one
    ServerError,  // serverError: the reply's own "error" member, as text
    Refused,      // statusCode: a status outside 2xx without an "error" member
    NoCars,       // no "cars" → "car" array with a car object in it (or no reply at all)
  };
  Outcome outcome = Outcome::NoCars;
  std::string serverError;
  int statusCode = 0;
  std::vector<ListedCar> cars;  // in the reply's order
};

// Judged in this order: a non-null "error" member, then the status, then the list (an
// element that is not an object is skipped). A response that is null reads as NoCars.
CarListReply readCarListReply(const QMServerResponse* response);
