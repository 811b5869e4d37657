// Posts every upload file of a list of cars that the server knows, one request
// per file, from a worker thread; reports each step on the main thread. It never
// deletes a file (that is the delegate's job, for accepted ones); a file that is
// not a list of replies is renamed aside unsent. Each file is read once and sent as it
// was read: a car's files are judged before its first request while they fit in
// kBytesJudgedAhead (those set aside then are reported before the car's upload starts);
// the others are read and judged in their turn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "server/QMBulkWorker.h"
#include "server/ServerFailure.h"
#include "storage/UploadFile.h"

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

  // How many bytes of a car's upload files are read and held before its first request.
  static constexpr std::uintmax_t kBytesJudgedAhead = 8u << 20;

 private:
  friend class QMBulkWorker<QMBulkResponseUploader, QMBulkResponseUploaderDelegate>;
  using QMBulkWorker::QMBulkWorker;
  // One of a car's upload files on its way: read and judged, or still to be read.
  struct PendingFile {
    std::filesystem::path path;
    std::optional<UploadFileForSending> read;
  };
  void uploadThread();
  void uploadCar(const CarObjectPtr& car);
  // The car's upload files without those already set aside as not lists of replies.
  std::vector<PendingFile> pendingFilesForCar(const CarObjectPtr& car);
  // True (and renamed aside, with its callback) when the file was read and holds no replies.
  bool setAsideUnlessReplies(const CarObjectPtr& car, const PendingFile& file);
  // None when the server accepted the file.
  std::optional<ServerFailure> uploadFile(const CarObject& car, UploadFileForSending file) const;
};
