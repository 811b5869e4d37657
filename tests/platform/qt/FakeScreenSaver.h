// A stand-in for the desktop's org.freedesktop.ScreenSaver on a connection of its
// own (the test's private session bus), recording the calls it answers.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  QStringList calls;
  unsigned nextCookie = 41;

 public slots:
  unsigned Inhibit(const QString& application, const QString& reason) {
    calls << QStringLiteral("Inhibit %1 (%2)").arg(application, reason.isEmpty() ? "no reason" : "reason");
    return ++nextCookie;
  }
  void UnInhibit(unsigned cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};
