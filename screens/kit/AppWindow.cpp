#include "screens/kit/AppWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QShortcut>

#include "screens/kit/Canvas.h"
#include "screens/kit/FocusRing.h"
#include "screens/kit/Images.h"
#include "screens/kit/NavigationController.h"

AppWindow::AppWindow(Screen* root, QWidget* parent)
    : QWidget(parent), _navigation(new NavigationController(root, this)) {
  setWindowTitle(QStringLiteral("Drivanta"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kCanvasWidth, kCanvasHeight);
  setMinimumSize(kCanvasWidth / 2, kCanvasHeight / 2);
  // Ctrl+Q closes the window, also where no window manager draws a close button.
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  quit->setContext(Qt::ApplicationShortcut);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
  new FocusRing(this);
}

void AppWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The background covers the whole window, stretched when the window is resized.
  const QPixmap background = imageNamed(QStringLiteral("AppBackground.png"), QSize(kCanvasWidth, kCanvasHeight));
  painter.fillRect(rect(), QColor(40, 44, 52));
  painter.drawPixmap(QRectF(rect()), background, QRectF(background.rect()));
}

void AppWindow::resizeEvent(QResizeEvent*) { _navigation->setGeometry(rect()); }

void AppWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  event->accept();
}
