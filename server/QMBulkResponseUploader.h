// Posts every upload file of a list of cars that the server knows, one request
// per file, from a worker thread; reports each step on the main thread. It never
// changes a file: deleting accepted ones is the delegate's job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "server/QMBulkWorker.h"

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
  virtual void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr&) {}
  virtual void responseUploadDidCancel(QMBulkResponseUploader&) {}
  virtual void responseUploadDidFail(QMBulkResponseUploader&) {}
  virtual void responseUploadDidFinish(QMBulkResponseUploader&) {}
};

class QMBulkResponseUploader : public QMBulkWorker<QMBulkResponseUploader, QMBulkResponseUploaderDelegate> {
 public:
  // Made suspended. The caller may let go after startUpload(): the run keeps it.
  static std::shared_ptr<QMBulkResponseUploader> initWithCarsUsernamePasswordServer(std::vector<CarObjectPtr> cars,
                                                                                     OptionalText username,
                                                                                     OptionalText password,
                                                                                     OptionalText server);
  void startUpload() { startTask(); }
  void cancelUpload() { cancelTask(); }

  // The car's upload files, oldest first; none when there are none.
  static std::optional<std::vector<std::filesystem::path>> responsePathsForCar(const CarObject& car);

 private:
  friend class QMBulkWorker<QMBulkResponseUploader, QMBulkResponseUploaderDelegate>;
  using QMBulkWorker::QMBulkWorker;
  void uploadThread();
  void uploadCar(const CarObjectPtr& car);
  bool uploadFile(const CarObject& car, const std::filesystem::path& path) const;
};
