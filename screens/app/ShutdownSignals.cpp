#include "screens/app/ShutdownSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void writeSignal(int number) {
  // Only async-signal-safe work here: one byte into the pipe.
  char byte = static_cast<char>(number);
  ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  (void)written;
}
}  // namespace

void routeShutdownSignals(QObject* context, void (*onSignal)()) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal] {
    char byte;
    ssize_t got = ::read(g_signalPipe[0], &byte, 1);
    (void)got;
    onSignal();
  });
  struct sigaction action {};
  action.sa_handler = writeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
