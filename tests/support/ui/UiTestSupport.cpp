/*
 * Drives a window as a user would, with synthetic mouse clicks, and reads back its texts and
 * pixels. The click helpers find a visible widget, click its middle through click() and pump
 * events, so the effects of posted events can be seen when they return. They answer false instead
 * of failing the test when the target is missing, so callers have to check the result.
 */
#include "tests/support/ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "screens/kit/AlertView.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"

namespace uitest {

void pumpEvents(int ms) {
  QElapsedTimer elapsed;
  elapsed.start();
  // The body runs before the time is checked, so the default of 0 ms still makes one full pass.
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents() leaves deleteLater() requests made outside an event loop pending; without
    // this line, dismissed widgets would still turn up in findChildren().
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } while (elapsed.elapsed() < ms);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    // Asks once more, since the events just handled may have met the condition while the time ran
    // out.
    if (elapsed.elapsed() > timeoutMs) return done();
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

QAbstractButton* findButton(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  QAbstractButton* found = nullptr;
  // The last match is the frontmost (widgets made later are stacked above).
  for (auto* button : root->findChildren<QAbstractButton*>()) {
    if (button->isVisible() && (button->text() == text || button->accessibleName() == text)) found = button;
  }
  return found;
}

namespace {
bool click(QWidget* widget) {
  // A disabled button gives false too, not only a missing one.
  if (!widget || !widget->isEnabled()) return false;
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  pumpEvents();
  return true;
}

NavigationController* frontmostController(QWidget* window) {
  NavigationController* front = nullptr;
  for (auto* controller : window->findChildren<NavigationController*>()) {
    // A controller that presents another is covered by it and is passed over. Among the rest the
    // last one found wins, as in findButton().
    if (controller->isVisible() && !controller->presentedController()) front = controller;
  }
  return front;
}
}  // namespace

bool clickButton(QWidget* root, const QString& text) { return click(findButton(root, text)); }

bool clickBarButton(QWidget* window, const QString& text) {
  NavigationController* controller = frontmostController(window);
  if (!controller) {
    // findChildren() looks only below the window, so a window that is itself the controller needs
    // this cast.
    controller = qobject_cast<NavigationController*>(window);
    if (!controller) return false;
  }
  // The search is limited to the bar, so a button with the same text in the screen's content is
  // not clicked.
  return click(findButton(controller->navigationBar(), text));
}

bool clickRow(TableView* table, IndexPath path) {
  TableCell* cell = table ? table->cellForRow(path) : nullptr;
  if (!cell) return false;
  // The row must be in view, and the scroll's events handled, before the mouse events are aimed at
  // the cell.
  table->scrollToRow(path);
  pumpEvents();
  QTest::mousePress(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
  QTest::mouseRelease(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
  pumpEvents();
  return true;
}

AlertView* frontmostAlert(QWidget* window) { return AlertView::frontmostIn(window); }

bool pressAlertButton(QWidget* window, const QString& title) {
  AlertView* alert = frontmostAlert(window);
  if (!alert) return false;
  // The position in buttonTitles() is used as the index for button(). indexOf() gives -1 for an
  // unknown title and the first match for a repeated one.
  int index = static_cast<int>(alert->buttonTitles().indexOf(title));
  if (index < 0) return false;
  return click(alert->button(index));
}

QStringList visibleTexts(QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) {
    if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

QImage grab(QWidget* widget) {
  pumpEvents();
  return widget->grab().toImage();
}

QColor pixelAt(const QImage& image, double x, double y) {
  const double ratio = image.devicePixelRatio();
  // Canvas points become device pixels: at ratio 2 the point (10.5, 3) reads pixel (21, 6). The
  // cast drops any fraction.
  return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

}  // namespace uitest
