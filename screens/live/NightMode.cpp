#include "screens/live/NightMode.h"

#include <QCoreApplication>

#include "app/SettingsManager.h"

NightMode& NightMode::instance() {
  static NightMode* mode = new NightMode(QCoreApplication::instance());  // goes with the application
  return *mode;
}

NightMode::NightMode(QObject* parent) : QObject(parent) {
  connect(&_desktop, &DesktopColourScheme::changed, this, &NightMode::update);
  settingChanged();
}

void NightMode::settingChanged() {
  if (SettingsManager::defaultManager().nightMode() == kNightModeFollowDesktop) _desktop.watch();
  update();
}

bool NightMode::isNight() const {
  const std::string mode = SettingsManager::defaultManager().nightMode();
  return mode == kNightModeOn ||
         (mode == kNightModeFollowDesktop && _desktop.scheme() == DesktopColourScheme::Scheme::Dark);
}

void NightMode::update() {
  const bool night = isNight();
  if (night == _night) return;
  _night = night;
  emit changed(night);
}
