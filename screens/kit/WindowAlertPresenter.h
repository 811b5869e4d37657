// The application's one-button alerts (Alerts::showErrorMessage and friends) as
// AlertViews in one window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/Alerts.h"

class WindowAlertPresenter : public AlertPresenter {
 public:
  explicit WindowAlertPresenter(QWidget* window) : _window(window) {}
  // Main thread. Without a window (it went away) the alert is only logged.
  void present(const Alert& alert) override;

 private:
  QPointer<QWidget> _window;
};
