// drivanta-screenshots [--check-layout] OUTDIR [NAME-PREFIX...]: renders every registered
// screen state but the "panel-" ones (or those whose name starts with one of the prefixes)
// to OUTDIR/<name>.png, offscreen at scale 2 unless the environment says otherwise. Every state starts in a fresh
// private home, whatever the states before it changed; a state that cannot reach what it
// shows fails the run (status 1), and so does, with --check-layout, a window whose layout
// is faulty (each fault on standard error).
#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/qt/QtRunLoop.h"
#include "platform/qt/Translations.h"
#include "screens/kit/Animation.h"
#include "screens/harness/screenshots/ScreenshotSandbox.h"
#include "screens/kit/Drawing.h"
#include "screens/harness/screenshots/LayoutCheck.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"

int main(int argc, char** argv) {
  const bool checkLayout = argc > 1 && !std::strcmp(argv[1], "--check-layout");
  if (checkLayout) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--check-layout] OUTDIR [NAME-PREFIX]\n", argv[0]);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
  QApplication application(argc, argv);
  QApplication::setFont(systemFont(14));
  installQtMainRunLoop();
  installTranslations();
  setAnimationsEnabled(false);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QStringList prefixes;
  for (int i = 2; i < argc; ++i) prefixes << QString::fromLocal8Bit(argv[i]);
  // The panel sizes are many large pictures for the layout check, not for docs/screenshots:
  // only a prefix that names them renders them.
  const bool everyScreen = prefixes.isEmpty();
  if (everyScreen) prefixes << QString();
  QDir().mkpath(folder);
  int written = 0;
  int faulty = 0;
  for (const auto& [name, state] : ScreenshotRegistry::states()) {
    if (std::none_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) { return name.startsWith(prefix); }) ||
        (everyScreen && name.startsWith(QLatin1String("panel-")))) {
      continue;
    }
    useFreshScreenshotHome();
    std::unique_ptr<QWidget> widget = state();
    if (!widget) {
      std::fprintf(stderr, "the state %s did not come about\n", name.toUtf8().constData());
      return 1;
    }
    QImage image = renderForScreenshot(*widget);
    const QString path = folder + "/" + name + ".png";
    if (!image.save(path)) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      return 1;
    }
    std::printf("%s\n", path.toUtf8().constData());
    ++written;
    const QStringList faults = checkLayout ? layoutFaults(*widget, image) : QStringList();
    for (const QString& fault : faults) std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), fault.toUtf8().constData());
    faulty += !faults.isEmpty();
  }
  return written > 0 && faulty == 0 ? 0 : 1;
}
