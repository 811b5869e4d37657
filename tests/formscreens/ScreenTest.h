// A private home and the application's window with the car list at its root, as a
// person sees it; the alerts appear in that window.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "screens/kit/AppWindow.h"
#include "screens/kit/IndexPath.h"
#include "storage/CarObject.h"
#include "tests/support/TestSupport.h"

class AlertView;
class NavigationController;
class RootViewController;
class Screen;
class TableView;
class TextField;

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest();
  ~ScreenTest() override;

  // Made and shown on first use.
  AppWindow& window();
  // As a new launch in the same home: a new window, the archives read again.
  void relaunch();
  RootViewController& root();
  NavigationController& navigation();
  // The screen on top of the frontmost stack (a modal's, when one is shown).
  Screen* topScreen();
  template <typename T>
  T* top() {
    return dynamic_cast<T*>(topScreen());
  }

  AlertView* alert();
  QString alertTitle();
  QString alertMessage();
  bool pressAlert(const QString& button);

  // A car in the archive (with its folder).
  CarObjectPtr addCar(const std::string& name, bool existsOnServer = false);
  // The rows a section of the table shows.
  int rows(TableView* table, int section);
  // The rows, fields and buttons of the window that `widget` lies over, other than the
  // row it sits in and what it holds (their accessible names, else class names).
  QStringList controlsUnder(const QWidget* widget);
  // Types into a field as a person does: focus, select all, type.
  void type(TextField* field, const QString& text);

  TemporaryHome home;

 private:
  std::unique_ptr<AppWindow> _window;
  RootViewController* _root = nullptr;
};
