#include "app/Alerts.h"

#include "platform/Localization.h"
#include "platform/Log.h"

namespace {

std::mutex g_presenterLock;
std::shared_ptr<AlertPresenter> g_presenter;

void show(const char* title, const std::string& message) {
  Alerts::presenter()->present(Alert{localizedString(title), message, localizedString("Dismiss")});
}

}  // namespace

void LoggingAlertPresenter::present(const Alert& alert) {
  LOG_INFO("Alert \"%s\": %s [%s]", alert.title.c_str(), alert.message.c_str(), alert.button.c_str());
  std::lock_guard<std::mutex> hold(_lock);
  _presented.push_back(alert);
  if (_presented.size() > kKeptAlerts) _presented.pop_front();
}

std::vector<Alert> LoggingAlertPresenter::presented() const {
  std::lock_guard<std::mutex> hold(_lock);
  return {_presented.begin(), _presented.end()};
}

std::shared_ptr<AlertPresenter> Alerts::presenter() {
  std::lock_guard<std::mutex> hold(g_presenterLock);
  if (!g_presenter) g_presenter = std::make_shared<LoggingAlertPresenter>();
  return g_presenter;
}

void Alerts::setPresenter(std::shared_ptr<AlertPresenter> presenter) {
  std::lock_guard<std::mutex> hold(g_presenterLock);
  g_presenter = std::move(presenter);
}

void Alerts::showSuccessMessage(const std::string& message) { show("Success", message); }
void Alerts::showInfoMessage(const std::string& message) { show("Warning", message); }
void Alerts::showErrorMessage(const std::string& message) { show("ERROR", message); }
void Alerts::showNSErrorAlert(const PlatformError& error) { show("iPhone Error", error.localizedDescription); }
