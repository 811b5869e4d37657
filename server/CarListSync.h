// The car list's manual synchronisation, without a screen: the cars that the
// server does not know are created first; once that succeeds, every waiting upload
// file of every car on the server is posted, and accepted files are deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "server/QMBulkCarCreator.h"
#include "server/QMBulkResponseUploader.h"

class CarListSync : public QMBulkCarCreatorDelegate,
                    public QMBulkResponseUploaderDelegate,
                    public std::enable_shared_from_this<CarListSync> {
 public:
  // Told after each file was tried: the car, files tried so far, the car's total.
  using FileObserver = std::function<void(const CarObject&, std::uint32_t tried, std::uint32_t total)>;

  static std::shared_ptr<CarListSync> initWithCars(std::vector<CarObjectPtr> cars);
  void setFileObserver(FileObserver observer) { _fileObserver = std::move(observer); }

  // Main thread. False, with nothing sent, when the settings lack the user name or the
  // password (without a server URL the built-in one serves, as for every request).
  bool syncCars();
  // Aborts the request in progress and starts nothing more; the run then ends soon.
  // Files stay as they are, except those the server has already accepted.
  void cancel();
  // True once the run has ended and its workers are gone (the callbacks arrive on
  // the main thread).
  bool isFinished() const { return _finished && _creator.expired() && _uploader.expired(); }
  // True when the server did not take the new cars (nothing was uploaded then).
  bool creationFailed() const { return _creationFailed; }
  bool uploadFailed() const { return _uploadFailed; }
  bool wasCancelled() const { return _cancelled; }
  // Why the cars were not created, or why the first refused upload file was not taken.
  const std::optional<ServerFailure>& creationFailure() const { return _creationFailure; }
  const std::optional<ServerFailure>& uploadFailure() const { return _uploadFailure; }
  // Upload files that were not lists of replies, where they were put aside.
  const std::vector<std::filesystem::path>& filesSetAside() const { return _filesSetAside; }
  const std::vector<CarObjectPtr>& cars() const { return _cars; }

  void carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override;
  void carCreatorDidFailForCarsBecause(QMBulkCarCreator&, const std::vector<CarObjectPtr>&,
                                       const ServerFailure& failure) override;
  void creationDidFail(QMBulkCarCreator&) override;
  void creationDidCancel(QMBulkCarCreator&) override;
  void creationDidFinish(QMBulkCarCreator&) override;

  void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                        std::uint32_t total) override;
  void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                 const std::filesystem::path& path) override;
  void responseUploaderDidFailCarUploadAtPathBecause(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                      const std::filesystem::path& path,
                                                      const ServerFailure& failure) override;
  void responseUploaderDidSetAsideUnreadableFile(QMBulkResponseUploader&, const CarObjectPtr&,
                                                 const std::filesystem::path& aside) override;
  void responseUploadDidCancel(QMBulkResponseUploader&) override;
  void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) override;
  void responseUploadDidFail(QMBulkResponseUploader&) override;
  void responseUploadDidFinish(QMBulkResponseUploader&) override;

 private:
  explicit CarListSync(std::vector<CarObjectPtr> cars) : _cars(std::move(cars)) {}
  void syncCarData();
  void fileTried(const CarObject& car);

  std::vector<CarObjectPtr> _cars;
  FileObserver _fileObserver;
  OptionalText _username, _password, _serverURL;
  bool _finished = false;
  bool _creationFailed = false;
  bool _uploadFailed = false;
  bool _cancelled = false;
  std::optional<ServerFailure> _creationFailure, _uploadFailure;
  std::vector<std::filesystem::path> _filesSetAside;
  std::weak_ptr<QMBulkCarCreator> _creator;
  std::weak_ptr<QMBulkResponseUploader> _uploader;
  std::map<const CarObject*, std::uint32_t> _filesTried;
};
