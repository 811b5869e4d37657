#include "screens/kit/WindowAlertPresenter.h"

#include "platform/Log.h"
#include "screens/kit/AlertView.h"

void WindowAlertPresenter::present(const Alert& alert) {
  if (!_window) {
    LOG_INFO("%s: %s", alert.title.c_str(), alert.message.c_str());
    return;
  }
  showAlert(_window, {QString::fromStdString(alert.title), QString::fromStdString(alert.message),
                      QString::fromStdString(alert.button), {}, {}, {}});
}
