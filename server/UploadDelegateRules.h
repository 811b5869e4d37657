// What every delegate of the bulk workers does to the cars and their files, so
// that the car list, the background sync and the command-line sync agree.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "storage/CarObject.h"

namespace uploadrules {

// responseUploaderDidStartCarUploadTotalResponses — the count starts, the car is busy.
void carUploadDidStart(CarObject& car, std::uint32_t totalResponses);
// responseUploaderDidFinishCarUploadAtPath — counts the file, tells the reply history
// that its replies are uploaded, and deletes it (only an upload file inside that car's
// folder; a failed deletion is ignored).
void carFileWasAccepted(CarObject& car, const std::filesystem::path& path);
// responseUploaderDidFinishCar — synchronised when no upload file is left.
void carUploadDidFinish(CarObject& car);
// carCreatorDidFinishCars — the cars exist on the server.
void carsWereCreated(const std::vector<CarObjectPtr>& cars);

}  // namespace uploadrules
