// What a scan does with every reply of a car, in the window and in `drivanta-cli record`:
// keep it for the server.
#pragma once

#include <memory>

#include "scantool/ScanToolResponse.h"

class CarObject;

// Adds the replies to the car's cache and marks the car unsynchronised; a Quick Scan
// (no car) records nothing.
void recordResponsesForCar(const ScanToolResponseList& responses, const std::shared_ptr<CarObject>& car);
