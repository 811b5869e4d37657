// What the live screens do with every reply of a car's scan: keep it for the server.
#pragma once

#include <memory>

#include "scantool/ScanToolResponse.h"

class CarObject;

// Adds the replies to the car's cache and marks the car unsynchronised; a Quick Scan
// (no car) records nothing.
void recordResponsesForCar(const ScanToolResponseList& responses, const std::shared_ptr<CarObject>& car);
