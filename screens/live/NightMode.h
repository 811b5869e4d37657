// Whether the live screens (dashboard, gauge, trouble codes) show their night look: the
// "Night Mode" setting says off, on, or as the desktop's colour scheme says (read from the
// desktop portal only while that is chosen). One for the program; screens follow `changed`.
#pragma once

#include <QObject>

#include "screens/live/DesktopColourScheme.h"

class NightMode : public QObject {
  Q_OBJECT
 public:
  static NightMode& instance();

  // As the setting (and the desktop) say now.
  bool isNight() const;
  // Reads the setting again: the settings screen calls this after a change.
  void settingChanged();

 signals:
  void changed(bool night);

 private:
  explicit NightMode(QObject* parent);
  void update();

  DesktopColourScheme _desktop;
  bool _night = false;  // as last announced
};
