#include "screens/carlist/CarListServerFlow.h"

#include <algorithm>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/DisplayIdleTimer.h"
#include "platform/qt/Translations.h"
#include "screens/carlist/DownloadedCars.h"
#include "server/CarListReply.h"
#include "server/UploadDelegateRules.h"
#include "storage/CarObjectCacheManager.h"

namespace {

const char* kCouldNotSyncCars = "Could not synchronize cars, please try again later";
// A server's error text goes into an alert; a page of it helps nobody.
constexpr qsizetype kMaxServerErrorLength = 300;

bool accountIsConfigured() {
  auto& settings = SettingsManager::defaultManager();
  auto given = [](const OptionalText& text) { return text && !text->empty(); };
  return given(settings.username()) && given(settings.password()) && given(settings.serverURL());
}

void showFlowError(const QString& message) { Alerts::showErrorMessage(message.toStdString()); }

QString uploadingText(const CarObject& car) {
  return localized("Uploading") + " " + QString::fromStdString(car.name().value_or(""));
}

}  // namespace

// Creator, uploader and transaction hold their delegate weakly; this forwards every
// call to the flow until the flow detaches it.
class CarListServerFlow::ServerEvents : public QMBulkCarCreatorDelegate,
                                        public QMBulkResponseUploaderDelegate,
                                        public QMServerTransactionDelegate {
 public:
  explicit ServerEvents(CarListServerFlow* flow) : _flow(flow) {}
  void detach() { _flow = nullptr; }

  void creationDidStart(QMBulkCarCreator&) override { call(&CarListServerFlow::creationDidStart); }
  void creationDidCancel(QMBulkCarCreator&) override { call(&CarListServerFlow::creationDidCancel); }
  void creationDidFail(QMBulkCarCreator&) override { call(&CarListServerFlow::creationDidFail); }
  void creationDidFinish(QMBulkCarCreator&) override { call(&CarListServerFlow::creationDidFinish); }
  void carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override {
    if (_flow) _flow->carCreatorDidFinishCars(cars);
  }
  void carCreatorDidFailForCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override {
    if (_flow) _flow->carCreatorDidFailForCars(cars);
  }

  void responseUploadDidStart(QMBulkResponseUploader&) override { call(&CarListServerFlow::responseUploadDidStart); }
  void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                        std::uint32_t total) override {
    if (_flow) _flow->responseUploaderDidStartCarUpload(car, total);
  }
  void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                 const std::filesystem::path& path) override {
    if (_flow) _flow->responseUploaderDidFinishCarUpload(car, path);
  }
  void responseUploaderDidFailCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                               const std::filesystem::path&) override {
    if (_flow) _flow->responseUploaderDidFailCarUpload(car);
  }
  void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) override {
    if (_flow) _flow->responseUploaderDidFinishCar(car);
  }
  void responseUploadDidCancel(QMBulkResponseUploader&) override { call(&CarListServerFlow::responseUploadDidCancel); }
  void responseUploadDidFail(QMBulkResponseUploader&) override { call(&CarListServerFlow::responseUploadDidFail); }
  void responseUploadDidFinish(QMBulkResponseUploader&) override { call(&CarListServerFlow::responseUploadDidFinish); }

  void transactionWillSendRequest(QMServerTransaction&, const HttpRequest&) override { LOG_INFO("Starting Request"); }
  void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>& response) override {
    if (_flow) _flow->transactionDidFinish(response);
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& error) override {
    if (_flow) _flow->transactionDidFailWithError(error);
  }

 private:
  void call(void (CarListServerFlow::*callback)()) {
    if (_flow) (_flow->*callback)();
  }
  CarListServerFlow* _flow;
};

CarListServerFlow::CarListServerFlow(Host& host) : _host(host), _events(std::make_shared<ServerEvents>(this)) {}

CarListServerFlow::~CarListServerFlow() {
  _events->detach();
  if (_transaction) _transaction->cancel();
  if (_creator) _creator->cancelCreation();
  if (_uploader) _uploader->cancelUpload();
}

// ---- the manual synchronisation

void CarListServerFlow::syncCars() {
  auto& settings = SettingsManager::defaultManager();
  if (!accountIsConfigured()) {
    showFlowError(localized("You must configure a Quenmarsh account in order to upload your saved data."));
    _host.askForAccount();
    return;
  }
  // One run at a time: a second uploader would post the files the first is sending.
  if (isSyncing()) return;
  std::vector<CarObjectPtr> newCars;
  for (const auto& car : _host.cars()) {
    if (!car->existsOnServer()) {
      car->setSyncInProgress(true);
      newCars.push_back(car);
    }
  }
  if (newCars.empty()) {
    syncCarData();
    return;
  }
  try {
    _creator = QMBulkCarCreator::initWithCarsUsernamePasswordServer(newCars, settings.username(), settings.password(),
                                                                    settings.serverURL());
    _creator->setDelegate(std::static_pointer_cast<QMBulkCarCreatorDelegate>(_events));
    _host.showBusy(localized("Creating Cars"));
    _creator->startCreation();
  } catch (const std::exception& error) {
    _creator.reset();
    _host.hideBusy();
    LOG_EXCEPTION(error);
    showFlowError(localized(kCouldNotSyncCars));
  }
  _host.carsDidChange();
}

void CarListServerFlow::syncCarData() {
  std::vector<CarObjectPtr> known;
  for (const auto& car : _host.cars()) {
    if (car->existsOnServer()) known.push_back(car);
  }
  if (known.empty()) return;
  auto& settings = SettingsManager::defaultManager();
  try {
    _uploader = QMBulkResponseUploader::initWithCarsUsernamePasswordServer(known, settings.username(),
                                                                          settings.password(), settings.serverURL());
    _uploader->setDelegate(std::static_pointer_cast<QMBulkResponseUploaderDelegate>(_events));
    _host.showBusy(localized("Starting Upload"));
    _uploader->startUpload();
  } catch (const std::exception& error) {
    _uploader.reset();
    _host.hideBusy();
    LOG_EXCEPTION(error);
    showFlowError(localized("Could not synchronize car data, please try again later"));
  }
}

void CarListServerFlow::creationDidStart() {
  LOG_ENTRY();
  DisplayIdleTimer::setDisabled(true);
}

void CarListServerFlow::carCreatorDidFinishCars(const std::vector<CarObjectPtr>& cars) {
  LOG_ENTRY();
  uploadrules::carsWereCreated(cars);
  syncCarData();
}

// The cars stay off the server for the next sync; their spinners stop, since
// nothing runs for them any more.
void CarListServerFlow::carCreatorDidFailForCars(const std::vector<CarObjectPtr>& cars) {
  LOG_ENTRY();
  for (const auto& car : cars) car->setSyncInProgress(false);
  _host.hideBusy();
  showFlowError(localized(kCouldNotSyncCars));
}

void CarListServerFlow::creationDidFinish() {
  LOG_ENTRY();
  _creator.reset();
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  _host.hideBusy();
  _host.carsDidChange();
  DisplayIdleTimer::setDisabled(false);
}

void CarListServerFlow::creationDidCancel() {
  LOG_ENTRY();
  _creator.reset();
  runDidStopEarly(false);
}

void CarListServerFlow::creationDidFail() {
  LOG_ENTRY();
  if (_creator) {
    for (const auto& car : _creator->cars()) car->setSyncInProgress(false);
  }
  _creator.reset();
  runDidStopEarly(true);
  _host.carsDidChange();
}

void CarListServerFlow::responseUploadDidStart() {
  LOG_ENTRY();
  DisplayIdleTimer::setDisabled(true);
}

void CarListServerFlow::responseUploaderDidStartCarUpload(const CarObjectPtr& car, std::uint32_t totalResponses) {
  LOG_ENTRY();
  uploadrules::carUploadDidStart(*car, totalResponses);
  _host.carsDidChange();
}

void CarListServerFlow::responseUploaderDidFinishCarUpload(const CarObjectPtr& car, const std::filesystem::path& path) {
  LOG_ENTRY();
  _host.showBusy(uploadingText(*car));
  uploadrules::carFileWasAccepted(*car, path);
  _host.carsDidChange();
}

void CarListServerFlow::responseUploaderDidFailCarUpload(const CarObjectPtr& car) {
  LOG_ENTRY();
  _host.showBusy(uploadingText(*car));
}

void CarListServerFlow::responseUploaderDidFinishCar(const CarObjectPtr& car) {
  LOG_ENTRY();
  uploadrules::carUploadDidFinish(*car);
  _host.carsDidChange();
}

void CarListServerFlow::responseUploadDidFinish() {
  LOG_ENTRY();
  _uploader.reset();
  _host.hideBusy();
  DisplayIdleTimer::setDisabled(false);
  const auto& cars = _host.cars();
  bool allSynchronized = std::all_of(cars.begin(), cars.end(), [](const auto& car) { return car->isSynchronized(); });
  if (!allSynchronized) {
    showFlowError(localized(
        "Some of your data was not synchronized.  If you are connected to the Wireless Scanner, the iPhone will be "
        "unable to upload.  Please disconnect from the Wireless Scanner before attempting to synchronize."));
  }
}

void CarListServerFlow::responseUploadDidCancel() {
  LOG_ENTRY();
  _uploader.reset();
  runDidStopEarly(false);
}

void CarListServerFlow::responseUploadDidFail() {
  LOG_ENTRY();
  _uploader.reset();
  runDidStopEarly(true);
}

// A creation or upload was cancelled or failed: the display may sleep again, and a
// failure is said.
void CarListServerFlow::runDidStopEarly(bool failed) {
  if (failed) {
    _host.hideBusy();
    showFlowError(localized(kCouldNotSyncCars));
  }
  DisplayIdleTimer::setDisabled(false);
}

// ---- the car list download

// The user's cars stay in the list (and in the archive) while the download runs; the
// loading row only stands in for them.
void CarListServerFlow::downloadCarList() {
  if (!accountIsConfigured()) {
    showFlowError(localized("You must configure a Quenmarsh account in order to download your cars."));
    _host.askForAccount();
    return;
  }
  _downloading = true;
  _host.downloadDidStart();
  try {
    auto& settings = SettingsManager::defaultManager();
    auto request = std::make_unique<QMServerRequest>(settings.username(), settings.password());
    request->setRequestGetCarList();
    if (_transaction) _transaction->cancel();
    _transaction = QMServerTransaction::initWithRequestDelegate(
        std::move(request), std::static_pointer_cast<QMServerTransactionDelegate>(_events));
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    showFlowError(localized("Cannot communicate with Quenmarsh server, please try again later"));
    endCarListDownload();
  }
}

void CarListServerFlow::transactionDidFinish(const std::shared_ptr<QMServerResponse>& response) {
  auto reply = readCarListReply(response.get());
  switch (reply.outcome) {
    case CarListReply::Outcome::ServerError:
      showFlowError(QString::fromStdString(reply.serverError).left(kMaxServerErrorLength));
      break;
    case CarListReply::Outcome::Refused:
      LOG_ERROR("The server refused the car list with status %d", reply.statusCode);
      showFlowError(localized("Could not download your cars: the server refused the request (status %1). Please "
                                "try again later.")
                          .arg(reply.statusCode));
      break;
    case CarListReply::Outcome::NoCars:
      showFlowError(localized("Error while retrieving cars for your account"));
      break;
    case CarListReply::Outcome::Cars:
      addDownloadedCars(carsMissingFrom(_host.cars(), reply.cars));
      break;
  }
  endCarListDownload();
}

// Each gets its folder and its place in the archive, written at once as a car the user
// enters is: it records and syncs like any other.
void CarListServerFlow::addDownloadedCars(const std::vector<CarObjectPtr>& cars) {
  auto& archive = CarObjectCacheManager::defaultCacheManager();
  for (const auto& car : cars) archive.addCar(car);
  _host.appendCars(cars);
  if (!cars.empty()) archive.persistArchive();
  LOG_INFO("Downloaded car list: %zu new car(s)", cars.size());
}

void CarListServerFlow::transactionDidFailWithError(const PlatformError& error) {
  LOG_NSERROR(error.code, error.domain, error.localizedDescription);
  showFlowError(localized("Could not download your cars: the server cannot be reached. Please check this "
                            "computer's network connection and try again."));
  endCarListDownload();
}

// The list as it now is: the user's cars and any that came with the download.
void CarListServerFlow::endCarListDownload() {
  _downloading = false;
  _transaction.reset();
  _host.downloadDidEnd();
}
