// Helpers for the ui tests: the test program's main() (UiTestMain.cpp) makes the
// QApplication on the offscreen platform at scale 2 (unless the environment says
// otherwise), installs the Qt main run loop, turns the kit's animations off and
// runs the tests. Link with drivanta_ui_test(name sources...).
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "screens/kit/IndexPath.h"

class AlertView;
class QAbstractButton;
class QWidget;
class TableView;

namespace uitest {

// Runs posted events, timers that are due and deferred deletes for about `ms`.
void pumpEvents(int ms = 0);
// Pumps until `done` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The visible button under `root` whose text or accessible name is `text`.
QAbstractButton* findButton(QWidget* root, const QString& text);
// Clicks it (mouse press and release in its middle); false when there is none.
bool clickButton(QWidget* root, const QString& text);
// A bar button (left, right or back) of the frontmost navigation bar of `window`.
bool clickBarButton(QWidget* window, const QString& text);
// Clicks a row of the table in its middle (scrolls it into view first).
bool clickRow(TableView* table, IndexPath path);

// The frontmost alert of `window` and pressing one of its buttons by title.
AlertView* frontmostAlert(QWidget* window);
bool pressAlertButton(QWidget* window, const QString& title);

// Texts of the visible labels under `root`, in widget order.
QStringList visibleTexts(QWidget* root);
// The widget as the screen shows it (device pixels).
QImage grab(QWidget* widget);
// A pixel at canvas point (x, y) of an image grabbed from a widget.
QColor pixelAt(const QImage& image, double x, double y);

}  // namespace uitest
