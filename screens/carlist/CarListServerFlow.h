// The car list's exchanges with the server: the manual sync (cars the server does not
// know are created first, then every car's replies are uploaded) and the download of the
// account's car list. The cars and their files are changed by the shared upload rules;
// what the user sees goes through the car list it serves.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "server/QMBulkCarCreator.h"
#include "server/QMBulkResponseUploader.h"
#include "server/QMServerTransaction.h"

class CarListServerFlow {
 public:
  // What the flow needs of the car list.
  class Host {
   public:
    virtual ~Host() = default;
    virtual const std::vector<CarObjectPtr>& cars() const = 0;
    // Cars the download found, already in the archive, for the end of the list.
    virtual void appendCars(const std::vector<CarObjectPtr>& cars) = 0;
    virtual void showBusy(const QString& message) = 0;
    virtual void hideBusy() = 0;
    virtual void askForAccount() = 0;
    // A car's sync state changed, or the run ended.
    virtual void carsDidChange() = 0;
    virtual void downloadDidStart() = 0;
    virtual void downloadDidEnd() = 0;
  };

  explicit CarListServerFlow(Host& host);
  // Cancels what runs; nothing it reports reaches the host afterwards.
  ~CarListServerFlow();
  CarListServerFlow(const CarListServerFlow&) = delete;
  CarListServerFlow& operator=(const CarListServerFlow&) = delete;

  void syncCars();
  void downloadCarList();
  // A creation or upload is running.
  bool isSyncing() const { return _creator || _uploader; }
  bool isDownloading() const { return _downloading; }

 private:
  class ServerEvents;
  friend class ServerEvents;

  void syncCarData();
  // Creator callbacks.
  void creationDidStart();
  void carCreatorDidFinishCars(const std::vector<CarObjectPtr>& cars);
  void carCreatorDidFailForCars(const std::vector<CarObjectPtr>& cars);
  void creationDidFinish();
  void creationDidCancel();
  void creationDidFail();
  // Uploader callbacks.
  void responseUploadDidStart();
  void responseUploaderDidStartCarUpload(const CarObjectPtr& car, std::uint32_t totalResponses);
  void responseUploaderDidFinishCarUpload(const CarObjectPtr& car, const std::filesystem::path& path);
  void responseUploaderDidFailCarUpload(const CarObjectPtr& car);
  void responseUploaderDidFinishCar(const CarObjectPtr& car);
  void responseUploadDidFinish();
  void responseUploadDidCancel();
  void responseUploadDidFail();
  void runDidStopEarly(bool failed);
  // Car list download callbacks.
  void transactionDidFinish(const std::shared_ptr<QMServerResponse>& response);
  void transactionDidFailWithError(const PlatformError& error);
  void addDownloadedCars(const std::vector<CarObjectPtr>& cars);
  void endCarListDownload();

  Host& _host;
  bool _downloading = false;
  std::shared_ptr<ServerEvents> _events;  // the delegate of creator, uploader and transaction
  std::shared_ptr<QMBulkCarCreator> _creator;
  std::shared_ptr<QMBulkResponseUploader> _uploader;
  std::shared_ptr<QMServerTransaction> _transaction;
};
