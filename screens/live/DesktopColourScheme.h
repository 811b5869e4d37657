// The desktop's colour scheme as the desktop portal tells it: the org.freedesktop.appearance
// color-scheme setting on the session bus, asked when watching starts and then followed
// through the portal's SettingChanged signal. No bus, no portal or no answer: no preference.
#pragma once

#include <QObject>
#include <QVariant>

class QDBusVariant;

class DesktopColourScheme : public QObject {
  Q_OBJECT
 public:
  // The portal's values.
  enum class Scheme { NoPreference = 0, Dark = 1, Light = 2 };

  explicit DesktopColourScheme(QObject* parent = nullptr);

  // Asks the portal (without waiting for it) and subscribes to its changes; once.
  void watch();
  Scheme scheme() const { return _scheme; }

 signals:
  void changed();

 private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  // ReadOne, or Read where the portal is older than ReadOne.
  void ask(const QString& method);
  void take(const QVariant& value);

  Scheme _scheme = Scheme::NoPreference;
  bool _watching = false;
};
