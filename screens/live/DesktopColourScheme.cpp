#include "screens/live/DesktopColourScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "platform/Log.h"

namespace desktopcolourscheme {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read wraps the value in one more variant than ReadOne does.
QVariant unwrapped(QVariant value) {
  while (value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

}  // namespace desktopcolourscheme

DesktopColourScheme::DesktopColourScheme(QObject* parent) : QObject(parent) {}

void DesktopColourScheme::watch() {
  if (_watching) return;
  _watching = true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    LOG_INFO("No session bus: the desktop's colour scheme is not known");
    return;
  }
  bus.connect(desktopcolourscheme::kService, desktopcolourscheme::kPath, desktopcolourscheme::kInterface,
              QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QString, QString, QDBusVariant)));
  ask(QStringLiteral("ReadOne"));
}

void DesktopColourScheme::ask(const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(desktopcolourscheme::kService, desktopcolourscheme::kPath,
                                                     desktopcolourscheme::kInterface, method);
  call << desktopcolourscheme::kGroup << desktopcolourscheme::kKey;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    QDBusPendingReply<QDBusVariant> reply = *finished;
    if (!reply.isError()) return take(reply.value().variant());
    if (method == QStringLiteral("ReadOne") && reply.error().type() == QDBusError::UnknownMethod) {
      return ask(QStringLiteral("Read"));
    }
    LOG_INFO("The desktop portal gave no colour scheme: %s", reply.error().message().toUtf8().constData());
  });
}

void DesktopColourScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group == desktopcolourscheme::kGroup && key == desktopcolourscheme::kKey) take(value.variant());
}

void DesktopColourScheme::take(const QVariant& value) {
  bool number = false;
  const uint scheme = desktopcolourscheme::unwrapped(value).toUInt(&number);
  const Scheme now = number && scheme <= 2 ? static_cast<Scheme>(scheme) : Scheme::NoPreference;
  if (now == _scheme) return;
  _scheme = now;
  emit changed();
}
