/*
 * Holds the wanted state and the service's cookie in one process-wide record, and sends screen
 * saver calls to bring the two together. setDisabled() records the wish and synchronise() acts on
 * it; the asynchronous Inhibit reply stores the cookie and synchronises again. release() is the
 * blocking variant for shutdown.
 */
#include "platform/qt/DisplayIdleTimer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/Log.h"

namespace {
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

struct IdleState {
  bool disabled = false;
  bool inhibitInFlight = false;
  unsigned cookie = 0;
};
IdleState g_idle;

QDBusMessage screenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

void sendUnInhibit(unsigned cookie) {
  QDBusMessage call = screenSaverCall("UnInhibit");
  call << cookie;
  QDBusConnection::sessionBus().send(call);
}

// Brings the service in line with g_idle; an Inhibit reply that arrives after the
// timer was enabled again is released at once.
void synchronise() {
  // Only one Inhibit is outstanding at a time. If the timer is enabled again before cookie 7
  // arrives, the reply stores 7, and the nested call sends UnInhibit for 7 and resets it to 0.
  if (g_idle.inhibitInFlight) return;
  if (g_idle.disabled && g_idle.cookie == 0) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      LOG_DEBUG("No session bus; the display may dim or lock while asked not to");
      return;
    }
    QDBusMessage call = screenSaverCall("Inhibit");
    call << QStringLiteral("Drivanta") << QStringLiteral("Showing live values from the car");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    g_idle.inhibitInFlight = true;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* finished) {
      // The watcher is still emitting its signal, so it cannot be deleted on the spot.
      finished->deleteLater();
      g_idle.inhibitInFlight = false;
      QDBusPendingReply<unsigned> reply = *finished;
      if (reply.isError()) {
        LOG_DEBUG("No screen saver service answers (%s); the display may dim or lock",
                  reply.error().message().toUtf8().constData());
        // Does not synchronise: the wish still stands and no cookie is held, so that would ask
        // again at once, endlessly.
        return;
      }
      g_idle.cookie = reply.value();
      synchronise();
    });
  } else if (!g_idle.disabled && g_idle.cookie != 0) {
    sendUnInhibit(g_idle.cookie);
    g_idle.cookie = 0;
  }
}
}  // namespace

void DisplayIdleTimer::setDisabled(bool disabled) {
  // Calls do not nest: one enable undoes any number of disables.
  if (g_idle.disabled == disabled) return;
  g_idle.disabled = disabled;
  synchronise();
}

bool DisplayIdleTimer::isDisabled() { return g_idle.disabled; }

unsigned DisplayIdleTimer::heldCookie() { return g_idle.cookie; }

void DisplayIdleTimer::release() {
  // Cleared even when no cookie is held, so a reply handled later is released instead of kept.
  g_idle.disabled = false;
  if (g_idle.cookie == 0) return;
  // At exit no event loop runs any more: wait (briefly) for the release to go out.
  QDBusMessage call = screenSaverCall("UnInhibit");
  call << g_idle.cookie;
  QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 500);
  g_idle.cookie = 0;
}
