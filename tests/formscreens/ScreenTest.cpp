#include "tests/formscreens/ScreenTest.h"

#include <QApplication>
#include <QTest>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "screens/carlist/RootViewController.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/kit/WindowAlertPresenter.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/support/ui/UiTestSupport.h"

ScreenTest::ScreenTest() {
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  auto& settings = SettingsManager::defaultManager();
  settings.setScanToolIPAddress("127.0.0.1");
  settings.setScanToolPortNumber(35000);
  settings.setPreviouslyRun(true);
}

ScreenTest::~ScreenTest() {
  Alerts::setPresenter(nullptr);
  _window.reset();
  uitest::pumpEvents(20);
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
}

void ScreenTest::relaunch() {
  Alerts::setPresenter(nullptr);
  _window.reset();
  _root = nullptr;
  uitest::pumpEvents(20);
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
}

AppWindow& ScreenTest::window() {
  if (!_window) {
    _root = new RootViewController;
    _window = std::make_unique<AppWindow>(_root);
    _window->resize(320, 480);
    Alerts::setPresenter(std::make_shared<WindowAlertPresenter>(_window.get()));
    _window->show();
    // Focus (and with it the fields' editing signals) needs the active window.
    QApplication::setActiveWindow(_window.get());
    _window->activateWindow();
    uitest::pumpEvents(20);
  }
  return *_window;
}

RootViewController& ScreenTest::root() {
  window();
  return *_root;
}

NavigationController& ScreenTest::navigation() { return *window().navigationController(); }

Screen* ScreenTest::topScreen() {
  NavigationController* controller = &navigation();
  while (controller->presentedController()) controller = controller->presentedController();
  return controller->topScreen();
}

AlertView* ScreenTest::alert() { return uitest::frontmostAlert(&window()); }
QString ScreenTest::alertTitle() { return alert() ? alert()->title() : QString(); }
QString ScreenTest::alertMessage() { return alert() ? alert()->message() : QString(); }

bool ScreenTest::pressAlert(const QString& button) {
  bool pressed = uitest::pressAlertButton(&window(), button);
  uitest::pumpEvents(10);
  return pressed;
}

CarObjectPtr ScreenTest::addCar(const std::string& name, bool existsOnServer) {
  auto car = CarObject::newCar();
  car->setName(name);
  car->setYear("2009");
  car->setMake("Nissan");
  car->setModel("350Z");
  car->setExistsOnServer(existsOnServer);
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  return car;
}

int ScreenTest::rows(TableView* table, int section) { return table->numberOfRows(section); }

QStringList ScreenTest::controlsUnder(const QWidget* widget) {
  const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  const TableCell* ownRow = nullptr;
  for (const QWidget* up = widget; up && !ownRow; up = up->parentWidget()) ownRow = qobject_cast<const TableCell*>(up);
  QStringList under;
  for (QWidget* other : window().findChildren<QWidget*>()) {
    const bool control = qobject_cast<TableCell*>(other) || qobject_cast<QAbstractButton*>(other) ||
                         qobject_cast<QLineEdit*>(other);
    if (!control || !other->isVisible() || other == widget || widget->isAncestorOf(other)) continue;
    if (other == ownRow || other->isAncestorOf(widget)) continue;
    if (!QRect(other->mapToGlobal(QPoint(0, 0)), other->size()).intersects(area)) continue;
    under << (other->accessibleName().isEmpty() ? QString(other->metaObject()->className()) : other->accessibleName());
  }
  return under;
}

void ScreenTest::type(TextField* field, const QString& text) {
  field->setFocus();
  uitest::pumpEvents();
  field->selectAll();
  QTest::keyClicks(field, text);
  uitest::pumpEvents();
}
