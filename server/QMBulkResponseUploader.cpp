#include "server/QMBulkResponseUploader.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "server/QMServerRequest.h"
#include "server/QMServerTransaction.h"
#include "server/SyncLock.h"
#include "storage/CarFolder.h"
#include "storage/UploadFile.h"

using UploaderDelegate = QMBulkResponseUploaderDelegate;
using Uploader = QMBulkResponseUploader;

std::shared_ptr<Uploader> Uploader::initWithCarsUsernamePasswordServer(std::vector<CarObjectPtr> cars,
                                                                       OptionalText username, OptionalText password,
                                                                       OptionalText /*server*/) {
  return std::shared_ptr<Uploader>(new Uploader(std::move(cars), std::move(username), std::move(password)));
}

std::optional<std::vector<std::filesystem::path>> Uploader::responsePathsForCar(const CarObject& car) {
  // Only names that flushes give: the worker never posts or lets delete anything else.
  auto paths = carfolder::uploadFilesForCarID(car.carID());
  if (paths.empty()) return std::nullopt;
  return paths;
}

std::optional<ServerFailure> Uploader::uploadFile(const CarObject& car, UploadFileForSending file) const {
  if (file.verdict != UploadFileForSending::Verdict::Replies) {
    return ServerFailure::fromError(PlatformError{0, "", "the upload file could not be read"});
  }
  QMServerRequest request(username(), password());
  request.setRequestUploadScanToolResponsesForCar(std::move(file.bytes), *car.carID());
  return QMServerTransaction::sendBlockingRequest(&request, cancelledFlag()).failure();
}

bool Uploader::setAsideUnlessReplies(const CarObjectPtr& car, const PendingFile& file) {
  if (!file.read || file.read->verdict != UploadFileForSending::Verdict::NotReplies) return false;
  if (auto aside = carfolder::setUploadFileAside(car->carID(), file.path.filename().string())) {
    post([car, aside = *aside](UploaderDelegate& d, Uploader& u) { d.responseUploaderDidSetAsideUnreadableFile(u, car, aside); });
  }
  return true;
}

std::vector<Uploader::PendingFile> Uploader::pendingFilesForCar(const CarObjectPtr& car) {
  std::vector<PendingFile> pending;
  std::uintmax_t heldAhead = 0;
  for (auto& path : responsePathsForCar(*car).value_or(std::vector<std::filesystem::path>{})) {
    PendingFile file{std::move(path), std::nullopt};
    std::error_code error;
    auto size = std::filesystem::file_size(file.path, error);
    // Beyond what may be held, a file waits to be read in its turn (one too long to be
    // an upload file is judged by its size now).
    if (!error && size <= kUploadFileBounds.maxBytes && heldAhead + size > kBytesJudgedAhead) {
      pending.push_back(std::move(file));
      continue;
    }
    // A file that cannot be read now is tried again later; one that holds something
    // other than replies would never be accepted, so it goes aside.
    file.read = readUploadFileForSending(file.path);
    heldAhead += file.read->bytes.size();
    if (!setAsideUnlessReplies(car, file)) pending.push_back(std::move(file));
  }
  return pending;
}

void Uploader::uploadCar(const CarObjectPtr& car) {
  // The counters belong to the main thread: reset them there, ahead of the car's callbacks.
  mainRunLoop().post([car] {
    car->setCurrentResponse(0);
    car->setNumResponses(0);
  });
  auto pending = pendingFilesForCar(car);
  auto total = static_cast<std::uint32_t>(pending.size());
  bool started = false;
  for (auto& file : pending) {
    if (isCancelled()) {
      post([](UploaderDelegate& d, Uploader& u) { d.responseUploadDidCancel(u); });
      break;
    }
    if (!started) {
      started = true;
      post([car, total](UploaderDelegate& d, Uploader& u) { d.responseUploaderDidStartCarUploadTotalResponses(u, car, total); });
    }
    if (!file.read) {
      file.read = readUploadFileForSending(file.path);
      if (setAsideUnlessReplies(car, file)) continue;
    }
    auto failure = uploadFile(*car, std::move(*file.read));
    const auto& path = file.path;
    if (failure && failure->kind == ServerFailure::Kind::Cancelled) {
      post([](UploaderDelegate& d, Uploader& u) { d.responseUploadDidCancel(u); });
      break;
    }
    if (failure) {
      post([car, path, failure = *failure](UploaderDelegate& d, Uploader& u) {
        d.responseUploaderDidFailCarUploadAtPathBecause(u, car, path, failure);
      });
    } else {
      post([car, path](UploaderDelegate& d, Uploader& u) { d.responseUploaderDidFinishCarUploadAtPath(u, car, path); });
    }
  }
  post([car](UploaderDelegate& d, Uploader& u) { d.responseUploaderDidFinishCar(u, car); });
}

void Uploader::uploadThread() {
  if (cars().empty()) {
    post([](UploaderDelegate& d, Uploader& u) { d.responseUploadDidFail(u); });
    return;
  }
  try {
    post([](UploaderDelegate& d, Uploader& u) { d.responseUploadDidStart(u); });
    // The files are listed only once this run has the turn: another run's are gone by then.
    // Without it (cancelled while waiting) the loop below sends nothing.
    auto turn = waitForSyncTurn(*cancelledFlag());
    for (const auto& car : cars()) {
      if (!car->existsOnServer()) {
        LOG_ERROR("Car does not exist on server, but should");
        continue;
      }
      uploadCar(car);
    }
    post([](UploaderDelegate& d, Uploader& u) { d.responseUploadDidFinish(u); });
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    post([](UploaderDelegate& d, Uploader& u) { d.responseUploadDidFail(u); });
  }
}
