#include "screens/widgets/GlobalAppToolbar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <mutex>

#include "platform/Log.h"
#include "platform/qt/Translations.h"
#include "screens/kit/Canvas.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"

namespace {
constexpr int kToolbarHeight = 44;
std::mutex g_sharedToolbarLock;
GlobalAppToolbar* g_sharedToolbar = nullptr;

// The black bar.
class BlackToolbar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QRectF bar(rect());
    painter.fillRect(bar, drawing::linearGradient(bar.topLeft(), bar.bottomLeft(),
                                                  {{0, QColor(70, 70, 70)}, {0.5, QColor(25, 25, 25)}, {1, Qt::black}}));
  }
};

// The organise item: a bordered button with a folder glyph.
class OrganizeButton : public QAbstractButton {
 public:
  explicit OrganizeButton(QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(localized("Organize"));
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF pill(0.5, height() / 2.0 - 15, width() - 1.0, 30);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.setBrush(drawing::linearGradient(pill.topLeft(), pill.bottomLeft(), {{0, QColor(90, 90, 90)}, {1, QColor(35, 35, 35)}}));
    painter.drawRoundedRect(pill, 5, 5);
    QRectF folder(pill.center().x() - 9, pill.center().y() - 6, 18, 13);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(folder, 1.5, 1.5);
    painter.drawLine(folder.topLeft() + QPointF(0, 3), folder.topRight() + QPointF(0, 3));
  }
};
// The logo reaches 10 points above the bar, where a child of the bar would be cut
// off: it lives beside the bar in the bar's holder and follows the bar there.
class LogoFollower : public QObject {
 public:
  LogoFollower(QWidget* bar, QWidget* logo) : QObject(bar), _bar(bar), _logo(logo) { bar->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ParentChange:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
        follow();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void follow() {
    if (!_logo) return;
    QWidget* holder = _bar->parentWidget();
    QWidget* home = holder ? holder : _bar.data();
    if (_logo->parentWidget() != home) _logo->setParent(home);
    _logo->move(holder ? _bar->pos() + QPoint(135, -10) : QPoint(135, -10));
    _logo->setVisible(holder ? _bar->isVisibleTo(holder) : true);
    _logo->raise();
  }

  QPointer<QWidget> _bar;
  QPointer<QWidget> _logo;
};
}  // namespace

QWidget* GlobalAppToolbar::sharedToolbar() {
  std::lock_guard<std::mutex> hold(g_sharedToolbarLock);
  // Made once, under the lock, and kept for the whole process.
  if (!g_sharedToolbar) g_sharedToolbar = new GlobalAppToolbar;
  // A view that a holder deleted with itself is made again; the singleton stays.
  if (!g_sharedToolbar->_toolbar) {
    LOG_DEBUG("The shared toolbar went with the view that held it; making it again");
    g_sharedToolbar->initGlobalToolbar();
  }
  return g_sharedToolbar->_toolbar;
}

GlobalAppToolbar::GlobalAppToolbar() { initGlobalToolbar(); }

void GlobalAppToolbar::initGlobalToolbar() {
  auto* bar = new BlackToolbar;
  bar->setAttribute(Qt::WA_OpaquePaintEvent);
  bar->setAccessibleName(QStringLiteral("Toolbar"));
  // Along the bottom of the 320×480 canvas; flexible width and top margin.
  bar->setGeometry(0, kCanvasHeight - kToolbarHeight, kCanvasWidth, kToolbarHeight);
  _toolbar = bar;
  loadToolbar();
}

void GlobalAppToolbar::loadToolbar() {
  // A flexible space, then the organise item at the right (target: the singleton, no action).
  auto* organize = new OrganizeButton(_toolbar);
  organize->setGeometry(_toolbar->width() - 44 - 6, 0, 44, kToolbarHeight);
  // The logo, centred, reaching 10 points above the bar.
  auto* logo = new QLabel(_toolbar);
  logo->setPixmap(imageNamed(QStringLiteral("logo.png"), QSize(50, 50)));
  logo->setScaledContents(true);
  logo->setGeometry(135, -10, 50, 50);
  logo->setAccessibleName(QStringLiteral("logo"));
  new LogoFollower(_toolbar, logo);
}
