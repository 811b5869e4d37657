#include "screens/kit/AppWindow.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>

#include "screens/kit/Canvas.h"
#include "screens/kit/FocusRing.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/WindowBackground.h"

AppWindow::AppWindow(Screen* root, QWidget* parent)
    : QWidget(parent), _navigation(new NavigationController(root, this)) {
  setWindowTitle(QStringLiteral("Drivanta"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kCanvasWidth, kCanvasHeight);
  setMinimumSize(kCanvasWidth, kCanvasHeight);
  // Ctrl+Q closes the window, also where no window manager draws a close button.
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  quit->setContext(Qt::ApplicationShortcut);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
  new FocusRing(this);
}

QSize AppWindow::startingSize(QSize available) {
  const QSize wide(1024, 640);
  if (available.width() >= wide.width() + 64 && available.height() >= wide.height() + 64) return wide;
  return QSize(kCanvasWidth, kCanvasHeight);
}

void AppWindow::paintEvent(QPaintEvent* event) {
  // Straight onto the window, clipped to what needs painting: a copy kept for the size
  // would cost a window-sized buffer at every resize.
  QPainter painter(this);
  painter.setClipRegion(event->region());
  paintWindowBackground(painter, QRectF(rect()), devicePixelRatioF());
}

void AppWindow::resizeEvent(QResizeEvent*) { _navigation->setGeometry(rect()); }

void AppWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  event->accept();
}
