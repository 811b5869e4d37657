#include "server/QMBulkResponseUploader.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "server/QMServerRequest.h"
#include "server/QMServerTransaction.h"
#include "storage/CarFolder.h"

using Delegate = QMBulkResponseUploaderDelegate;
using Uploader = QMBulkResponseUploader;

std::shared_ptr<Uploader> Uploader::initWithCarsUsernamePasswordServer(std::vector<CarObjectPtr> cars,
                                                                       OptionalText username, OptionalText password,
                                                                       OptionalText server) {
  return std::shared_ptr<Uploader>(
      new Uploader(std::move(cars), std::move(username), std::move(password), std::move(server)));
}

std::optional<std::vector<std::filesystem::path>> Uploader::responsePathsForCar(const CarObject& car) {
  // Only names that flushes give: the worker never posts or lets delete anything else.
  auto paths = carfolder::uploadFilesForCarID(car.carID());
  if (paths.empty()) return std::nullopt;
  return paths;
}

bool Uploader::uploadFile(const CarObject& car, const std::filesystem::path& path) const {
  QMServerRequest request(username(), password());
  if (!request.setRequestUploadScanToolResponsesAtPathForCar(path, *car.carID())) return false;
  auto response = QMServerTransaction::sendSynchronousRequest(&request);
  return response && !response->isError();
}

void Uploader::uploadCar(const CarObjectPtr& car) {
  // The counters belong to the main thread: reset them there, ahead of the car's callbacks.
  mainRunLoop().post([car] {
    car->setCurrentResponse(0);
    car->setNumResponses(0);
  });
  auto paths = responsePathsForCar(*car).value_or(std::vector<std::filesystem::path>{});
  auto total = static_cast<std::uint32_t>(paths.size());
  bool started = false;
  for (const auto& path : paths) {
    if (isCancelled()) {
      post([](Delegate& d, Uploader& u) { d.responseUploadDidCancel(u); });
      break;
    }
    if (!started) {
      started = true;
      post([car, total](Delegate& d, Uploader& u) { d.responseUploaderDidStartCarUploadTotalResponses(u, car, total); });
    }
    if (uploadFile(*car, path)) {
      post([car, path](Delegate& d, Uploader& u) { d.responseUploaderDidFinishCarUploadAtPath(u, car, path); });
    } else {
      post([car, path](Delegate& d, Uploader& u) { d.responseUploaderDidFailCarUploadAtPath(u, car, path); });
    }
  }
  post([car](Delegate& d, Uploader& u) { d.responseUploaderDidFinishCar(u, car); });
}

void Uploader::uploadThread() {
  if (cars().empty()) {
    post([](Delegate& d, Uploader& u) { d.responseUploadDidFail(u); });
    return;
  }
  try {
    post([](Delegate& d, Uploader& u) { d.responseUploadDidStart(u); });
    for (const auto& car : cars()) {
      if (!car->existsOnServer()) {
        LOG_ERROR("Car does not exist on server, but should");
        continue;
      }
      uploadCar(car);
    }
    post([](Delegate& d, Uploader& u) { d.responseUploadDidFinish(u); });
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    post([](Delegate& d, Uploader& u) { d.responseUploadDidFail(u); });
  }
}
