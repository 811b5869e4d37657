// The application's one-button alerts. Main thread only. Titles and the button text
// pass through the localisation hook; callers hand in messages already localised.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PlatformError.h"

struct Alert {
  std::string title;
  std::string message;
  std::string button;
  bool operator==(const Alert&) const = default;
};

// Shows an alert; the screens provide one on the toolkit, dismissing it does nothing more.
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  virtual void present(const Alert& alert) = 0;
};

// Writes each alert as an INFO line and keeps the most recent ones.
class LoggingAlertPresenter : public AlertPresenter {
 public:
  static constexpr std::size_t kKeptAlerts = 64;
  void present(const Alert& alert) override;
  std::vector<Alert> presented() const;

 private:
  mutable std::mutex _lock;
  std::deque<Alert> _presented;
};

class Alerts {
 public:
  static void showSuccessMessage(const std::string& message);  // "Success"
  static void showInfoMessage(const std::string& message);     // "Warning"
  static void showErrorMessage(const std::string& message);    // "ERROR"
  static void showNSErrorAlert(const PlatformError& error);    // "iPhone Error", the error's description

  // A LoggingAlertPresenter until another is installed; none restores that default.
  static std::shared_ptr<AlertPresenter> presenter();
  static void setPresenter(std::shared_ptr<AlertPresenter> presenter);
};
