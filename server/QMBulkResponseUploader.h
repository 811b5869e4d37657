// Posts every upload file of a list of cars that the server knows, one request
// per file, from a worker thread; reports each step on the main thread. It never
// deletes a file (that is the delegate's job, for accepted ones); a file that is
// not a list of replies is renamed aside unsent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "server/QMBulkWorker.h"
#include "server/ServerFailure.h"

class QMBulkResponseUploader;

class QMBulkResponseUploaderDelegate {
 public:
  virtual ~QMBulkResponseUploaderDelegate() = default;
  virtual void responseUploadDidStart(QMBulkResponseUploader&) {}
  virtual void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr&,
                                                                std::uint32_t) {}
  virtual void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr&,
                                                         const std::filesystem::path&) {}
  virtual void responseUploaderDidFailCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr&,
                                                       const std::filesystem::path&) {}
  // What the uploader posts for a file that was not accepted, with why; by default
  // it is responseUploaderDidFailCarUploadAtPath.
  virtual void responseUploaderDidFailCarUploadAtPathBecause(QMBulkResponseUploader& uploader, const CarObjectPtr& car,
                                                              const std::filesystem::path& path, const ServerFailure&) {
    responseUploaderDidFailCarUploadAtPath(uploader, car, path);
  }
  // An upload file that is not a list of replies was renamed aside (to that path)
  // instead of being sent; it no longer counts as waiting.
  virtual void responseUploaderDidSetAsideUnreadableFile(QMBulkResponseUploader&, const CarObjectPtr&,
                                                         const std::filesystem::path&) {}
  virtual void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr&) {}
  virtual void responseUploadDidCancel(QMBulkResponseUploader&) {}
  virtual void responseUploadDidFail(QMBulkResponseUploader&) {}
  virtual void responseUploadDidFinish(QMBulkResponseUploader&) {}
};

class QMBulkResponseUploader : public QMBulkWorker<QMBulkResponseUploader, QMBulkResponseUploaderDelegate> {
 public:
  // Made suspended. The caller may let go after startUpload(): the run keeps it.
  // The server is ignored: requests take their base URL from the settings.
  static std::shared_ptr<QMBulkResponseUploader> initWithCarsUsernamePasswordServer(std::vector<CarObjectPtr> cars,
                                                                                     OptionalText username,
                                                                                     OptionalText password,
                                                                                     OptionalText server);
  void startUpload() { startTask(); }
  // Also aborts the upload in progress, whose file stays as it was.
  void cancelUpload() { cancelTask(); }

  // The car's upload files, oldest first; none when there are none.
  static std::optional<std::vector<std::filesystem::path>> responsePathsForCar(const CarObject& car);

 private:
  friend class QMBulkWorker<QMBulkResponseUploader, QMBulkResponseUploaderDelegate>;
  using QMBulkWorker::QMBulkWorker;
  void uploadThread();
  void uploadCar(const CarObjectPtr& car);
  // The car's upload files without those set aside as unreadable.
  std::vector<std::filesystem::path> sendablePathsForCar(const CarObjectPtr& car);
  // None when the server accepted the file.
  std::optional<ServerFailure> uploadFile(const CarObject& car, const std::filesystem::path& path) const;
};
