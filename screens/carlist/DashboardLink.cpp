#include "screens/carlist/DashboardLink.h"

#include "platform/qt/Translations.h"
#include "screens/kit/Screen.h"

// Until the dashboard lands: an empty screen titled as the dashboard will be.
Screen* makeDashboardScreen(const CarObjectPtr& car) {
  auto* screen = new Screen;
  screen->setTitle(car && car->name() ? QString::fromStdString(*car->name()) : localized("Quick Scan"));
  return screen;
}
