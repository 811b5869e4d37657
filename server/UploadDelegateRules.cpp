#include "server/UploadDelegateRules.h"

#include <chrono>

#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/ScanToolResponseCacheManager.h"

namespace uploadrules {

void carUploadDidStart(CarObject& car, std::uint32_t totalResponses) {
  car.setNumResponses(totalResponses);
  car.setCurrentResponse(0);
  car.setSyncInProgress(true);
}

void carFileWasAccepted(CarObject& car, const std::filesystem::path& path) {
  car.setCurrentResponse(car.currentResponse() + 1);
  auto folder = carfolder::pathForCarID(car.carID());
  if (!folder || path.parent_path() != *folder) return;
  ReplyHistory::defaultHistory().uploadFileWasAccepted(*car.carID(), path);  // before its replies leave the disk
  carfolder::removeUploadFile(car.carID(), path.filename().string());
}

void carUploadDidFinish(CarObject& car) {
  car.setSynchronized(!ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car.carID()));
  using namespace std::chrono;
  car.setLastUpload(duration<double>(system_clock::now().time_since_epoch()).count());
  car.setSyncInProgress(false);
}

void carsWereCreated(const std::vector<CarObjectPtr>& cars) {
  for (const auto& car : cars) car->setExistsOnServer(true);
}

}  // namespace uploadrules
