#include "screens/live/ScannerDisconnectedAlert.h"

#include "app/Alerts.h"
#include "platform/qt/Translations.h"

void showScannerDisconnectedAlert() {
  Alerts::showErrorMessage(
      localized("Scanner disconnected, please ensure your scanner is powered on and connected.").toStdString());
}
