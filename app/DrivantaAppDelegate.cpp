#include "app/DrivantaAppDelegate.h"

#include "app/Alerts.h"
#include "app/BuiltInServer.h"
#include "app/ConsoleLog.h"
#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/RatingPrompt.h"
#include "platform/RunLoop.h"
#include "scantool/EAController.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ReplyHistory.h"
#include "storage/ReplyJournal.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "storage/StorageWriteFailure.h"

namespace {
constexpr const char* kDefaultScanToolIPAddress = "192.168.0.10";
constexpr long long kDefaultScanToolPortNumber = 35000;
}  // namespace

void DrivantaAppDelegate::applicationDidFinishLaunching() {
  SettingsManager& settings = SettingsManager::defaultManager();
  // A server the user chose (a self-hosted one) is kept; a first launch gets the built-in one.
  if (auto stored = settings.serverURL(); !stored || stored->empty()) settings.setServerURL(builtInAPIBaseURL());
  settings.setUseLocation(true);
  auto address = settings.scanToolIPAddress();
  if (!address || address->empty()) {
    settings.setScanToolIPAddress(std::string(kDefaultScanToolIPAddress));
    settings.setScanToolPortNumber(kDefaultScanToolPortNumber);
  }
  if (settings.debugLoggingEnabled()) {
    ConsoleLog::removeConsoleLogFile(kDebugLogFilename);
    ConsoleLog::redirectConsoleLogToDocumentFolder(kDebugLogFilename);
  } else if (!verboseStandardError) {
    diagnosticlog::setLowestLevelOnStandardError(LogLevel::Warning);
  }
  _failedWritesObserver = NotificationCenter::defaultCenter().addObserver(
      kRecordedDataNotWrittenNotification, [](const Notification& note) {
        if (const auto* text = std::any_cast<std::string>(&note.object)) {
          mainRunLoop().post([shown = *text] { Alerts::showErrorMessage(shown); });
        }
      });
  openStoredReplies();  // replies of a scan that lost its power, before anything reads the cars
  RatingPrompt::applicationLaunched();
  EAController& accessories = EAController::sharedController();
  accessories.registerForNotifications();
  accessories.loadConnectedAccessories();
  if (showWindow) showWindow();
}

void DrivantaAppDelegate::openStoredReplies() {
  ReplyHistory::defaultHistory().setDaysKeptAfterUpload(SettingsManager::defaultManager().replyHistoryDays());
  recoverReplyJournals();
}

DrivantaAppDelegate::~DrivantaAppDelegate() {
  if (_failedWritesObserver != 0) NotificationCenter::defaultCenter().removeObserver(_failedWritesObserver);
}

void DrivantaAppDelegate::applicationWillTerminate() {
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  ScanToolResponseCacheManager::defaultCacheManager().persistArchive();
}
