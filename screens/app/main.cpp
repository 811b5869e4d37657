// drivanta: the application window. Start-up and shutdown are DrivantaAppDelegate's;
// this file binds them to Qt (command line, display, scale, signals).
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "app/DrivantaAppDelegate.h"
#include "platform/Log.h"
#include "platform/RatingPrompt.h"
#include "platform/RunLoop.h"
#include "platform/qt/DisplayIdleTimer.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/qt/Translations.h"
#include "screens/app/CommandLine.h"
#include "screens/app/FirstFrame.h"
#include "screens/app/RatingAlert.h"
#include "screens/app/RootScreen.h"
#include "screens/app/ShutdownSignals.h"
#include "screens/app/TouchKeyboard.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/WindowAlertPresenter.h"
#include "server/HttpMessage.h"
#include "server/ServerAddress.h"

namespace {
bool platformChosen(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-platform")) return true;
  }
  return false;
}

bool displayNamed() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

// While the platform starts, Qt's own complaints are held back: a display that
// cannot be opened ends in one line of ours instead of a plugin dump and an abort.
QtMessageHandler g_defaultHandler = nullptr;
bool g_startingPlatform = false;
QList<std::pair<QtMsgType, QString>> g_heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && g_startingPlatform) {
    std::fprintf(stderr, "drivanta: cannot open the display \"%s\"; is an X server or Wayland compositor running?\n",
                 qgetenv(qEnvironmentVariableIsEmpty("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY").constData());
    std::_Exit(1);
  }
  if (g_startingPlatform && QByteArray(context.category ? context.category : "").startsWith("qt.qpa")) {
    g_heldMessages.append({type, message});
    return;
  }
  g_defaultHandler(type, context, message);
}

void releaseHeldMessages() {
  g_startingPlatform = false;
  for (const auto& [type, message] : g_heldMessages) {
    QMessageLogContext context;
    g_defaultHandler(type, context, message);
  }
  g_heldMessages.clear();
}

// The display gives the scale (its DPI, times QT_SCALE_FACTOR), fractions included;
// --scale replaces it. The factors must be set before the application starts.
void chooseScale(const CommandLine& line) {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  if (!line.scale) return;
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", QByteArray::number(*line.scale));
}

QPointer<AppWindow> g_window;

int runWindow(int argc, char** argv) {
  CommandLine line = parseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "drivanta: %s\n%s", line.error.c_str(), usageText(argv[0]).c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(usageText(argv[0]).c_str(), stdout);
    return 0;
  }
  if (line.server && !isHttpsURL(*line.server)) {
    std::fprintf(stderr, "drivanta: --server must be an https URL\n");
    return 2;
  }
  if (line.version) {
    std::printf("drivanta %s\n", DRIVANTA_VERSION);
    return 0;
  }
  int qtArgc = static_cast<int>(line.qtArguments.size()) - 1;
  char** qtArgv = line.qtArguments.data();
  if (!platformChosen(qtArgc, qtArgv) && !displayNamed()) {
    std::fputs("drivanta: no display to open the window on (DISPLAY is not set); "
               "run it in a desktop session, or with -platform offscreen\n", stderr);
    return 1;
  }
  g_defaultHandler = qInstallMessageHandler(startupMessageHandler);
  g_startingPlatform = true;
  chooseScale(line);
  chooseTouchKeyboard(line.touch || SettingsManager::defaultManager().touchMode());
  QApplication application(qtArgc, qtArgv);
  releaseHeldMessages();
  const QStringList leftover = QApplication::arguments().mid(1);
  if (!leftover.isEmpty()) {
    std::fprintf(stderr, "drivanta: unknown option %s\n%s", leftover.first().toUtf8().constData(), usageText(argv[0]).c_str());
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("Drivanta"));
  QApplication::setApplicationVersion(QStringLiteral(DRIVANTA_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("drivanta"));
  QApplication::setFont(systemFont(14));
  installQtMainRunLoop();
  installTranslations();

  // Start-up tells the prompt of the launch before the window exists: it asks once
  // the window is up.
  RatingPrompt::setAsker([] { mainRunLoop().post([] { if (g_window) askForRating(g_window); }); });
  // In memory only: start-up writes the built-in URL to the settings at every launch.
  serveraddress::setOneOffServerURL(line.server);
  DrivantaAppDelegate delegate;
  delegate.verboseStandardError = line.verbose;
  delegate.showWindow = [&line] {
    g_window = new AppWindow(makeRootScreen());
    Alerts::setPresenter(std::make_shared<WindowAlertPresenter>(g_window));
    reportFirstFrame(g_window);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (line.fullscreen) {
      // Touch panels often run without a window manager to honour the state: take the
      // screen's size as well.
      if (screen) g_window->setGeometry(screen->geometry());
      g_window->showFullScreen();
    } else {
      if (screen) g_window->resize(AppWindow::startingSize(screen->availableSize()));
      g_window->show();
    }
  };
  delegate.applicationDidFinishLaunching();
  routeShutdownSignals(&application, [] { QCoreApplication::quit(); });

  const int status = QApplication::exec();
  LOG_INFO("The window is closed; persisting the cars and replies");
  delegate.applicationWillTerminate();
  DisplayIdleTimer::release();
  Alerts::setPresenter(nullptr);
  RatingPrompt::setAsker({});
  delete g_window;
  releaseTouchKeyboard();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // No failure ends the program unexplained: it becomes one line and the exit status.
  try {
    return runWindow(argc, argv);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    std::fprintf(stderr, "drivanta: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "drivanta: the program ended with an unexpected error\n");
  }
  return 1;
}
