#include "screens/live/ScanFailureAlert.h"

#include "platform/qt/Translations.h"
#include "screens/kit/AlertView.h"

QString noAdapterMessage(const ScanToolConnection& connection) {
  if (connection.kind == ScanToolConnection::Kind::Serial) {
    return localized("No adapter at %1: is it plugged in?").arg(QString::fromStdString(connection.serialDevice));
  }
  return localized("No adapter at %1: is it switched on and is this computer on its Wi-Fi?")
      .arg(QString::fromStdString(connection.host) + ":" + QString::number(connection.port));
}

QString noCarMessage() { return localized("The adapter answers but no car does: is the ignition on?"); }

void showScanFailureAlert(QWidget* over, const QString& message, std::function<void()> retry) {
  constexpr int kRetryButton = 1;
  showAlert(over, AlertSpec{localized("ERROR"), message, localized("Dismiss"), {localized("Retry")}, {},
                            [retry = std::move(retry)](int index) {
                              if (index == kRetryButton && retry) retry();
                            }});
}
