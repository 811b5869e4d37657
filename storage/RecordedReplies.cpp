#include "storage/RecordedReplies.h"

#include "storage/CarObject.h"
#include "storage/ScanToolResponseCacheManager.h"

void recordResponsesForCar(const ScanToolResponseList& responses, const std::shared_ptr<CarObject>& car) {
  if (!car) return;
  ScanToolResponseCacheManager& cache = ScanToolResponseCacheManager::defaultCacheManager();
  for (const ScanToolResponsePtr& response : responses) cache.addScanToolResponseForCar(response, car->carID());
  car->setSynchronized(false);
}
