// The main screens at the sizes of common car panels and laptops (an 800×480 panel in
// fullscreen, 1024×600, 1280×800, 1920×1080) and at the smallest window: the car list
// alone or with a screen opened from it, the dashboard live on the adapter simulator; and
// the wide dashboard and gauge of the README in a laptop's window.
// Named "panel-WxH-screen"; the program tests render them at scales 1, 1.5 and 2 with
// the layout check on.
#include <QSize>
#include <array>

#include "app/SettingsManager.h"
#include "screens/carlist/RootViewController.h"
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/harness/screenshots/LiveScreenshotSupport.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"
#include "screens/harness/screenshots/ScreenshotSandbox.h"
#include "screens/kit/NavigationController.h"

namespace panelscreenshots {

constexpr std::array<QSize, 5> kPanelSizes = {QSize(320, 480), QSize(800, 480), QSize(1024, 600), QSize(1280, 800),
                                              QSize(1920, 1080)};

struct ListWindow {
  std::unique_ptr<QWidget> window;
  RootViewController* list;
};

ListWindow listWithTwoCars(QSize size) {
  addScreenshotCar("Weekend coupé", "2009", "Nissan", "350Z", 24.6, true);
  addScreenshotCar("Family wagon", "2014", "Volvo", "V70", 38.2, false);
  auto* list = new RootViewController;
  ListWindow shown{screenshotWindow(list), list};
  shown.window->resize(size);
  shown.window->show();
  return shown;
}

// The first car's dashboard, live on the simulator; none when it never gets its rows.
CarDashboardViewController* openLiveDashboard(RootViewController& list) {
  startSimulator({});
  list.pushDashboardView(list.carList().at(0));
  auto* dashboard = dynamic_cast<CarDashboardViewController*>(list.navigationController()->topScreen());
  if (!dashboard) return nullptr;
  const bool live =
      runEventsUntil([&] { return !dashboard->initializingScanTool() && !dashboard->rows().keys.empty(); }, 15000);
  runEventsFor(1000);  // values and a few chart points
  return live ? dashboard : nullptr;
}

template <typename Open>
void registerPanelState(const char* screen, Open open) {
  for (QSize size : kPanelSizes) {
    const QString name = QStringLiteral("panel-%1x%2-%3").arg(size.width()).arg(size.height()).arg(QLatin1String(screen));
    ScreenshotRegistry::add(name, [size, open]() -> std::unique_ptr<QWidget> {
      ListWindow shown = listWithTwoCars(size);
      if (!open(*shown.list)) return nullptr;
      return std::move(shown.window);
    });
  }
}

const bool g_registered = [] {
  registerPanelState("carlist", [](RootViewController&) { return true; });
  registerPanelState("settings", [](RootViewController& list) {
    list.pushScanToolSettingsView();
    return true;
  });
  registerPanelState("about", [](RootViewController& list) {
    list.pushAboutView();
    return true;
  });
  registerPanelState("account", [](RootViewController& list) {
    list.pushUserCredentialsView(false, false);
    return true;
  });
  registerPanelState("dashboard", [](RootViewController& list) { return openLiveDashboard(list) != nullptr; });

  // A laptop's window: the rows in three columns under the pinned header; the gauge's graph
  // beside its value.
  ScreenshotRegistry::add(QStringLiteral("dashboard-wide"), []() -> std::unique_ptr<QWidget> {
    ListWindow shown = listWithTwoCars(QSize(1366, 768));
    if (!openLiveDashboard(*shown.list)) return nullptr;
    return std::move(shown.window);
  });
  ScreenshotRegistry::add(QStringLiteral("gauge-wide"), []() -> std::unique_ptr<QWidget> {
    ListWindow shown = listWithTwoCars(QSize(1366, 768));
    CarDashboardViewController* dashboard = openLiveDashboard(*shown.list);
    const SensorTableViewDescriptor* row = dashboard ? dashboard->rows().find("0C-1") : nullptr;
    if (!row) return nullptr;
    dashboard->pushRealTimeGaugeViewForSensor(row->sensor, false);
    runEventsFor(5000);  // a chart of a few seconds
    return std::move(shown.window);
  });
  return true;
}();

}  // namespace panelscreenshots
