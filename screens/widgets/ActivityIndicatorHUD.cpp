#include "screens/widgets/ActivityIndicatorHUD.h"

#include <QEvent>
#include <QPainter>

#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/Spinner.h"

namespace {
constexpr int kWidth = 180;
constexpr int kHeight = 130;
}  // namespace

ActivityIndicatorHUD::ActivityIndicatorHUD(QWidget* parentView)
    : QWidget(parentView),
      _parentView(parentView),
      _messageLabel(new Label(QString(), boldSystemFont(19), Qt::white, this)),
      _activityIndicator(new Spinner(Spinner::Style::WhiteLarge, this)) {
  // The parent owns the HUD (Qt parent); show and hide only add and remove it.
  QWidget::hide();
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  centreOnParent();
  _activityIndicator->move(qRound(kWidth / 2.0 - 18.5), 30);
  _messageLabel->setGeometry(2, kHeight - 40, kWidth - 5, 23);
  _messageLabel->setAlignment(Qt::AlignCenter);
  if (parentView) parentView->installEventFilter(this);
}

ActivityIndicatorHUD* ActivityIndicatorHUD::activityHUDWithParentView(QWidget* parentView) {
  return new ActivityIndicatorHUD(parentView);
}

void ActivityIndicatorHUD::centreOnParent() {
  const QSize parent = _parentView ? _parentView->size() : QSize(kWidth, kHeight);
  setGeometry(qRound(parent.width() / 2.0 - kWidth / 2.0), qRound(parent.height() / 2.0 - kHeight / 2.0), kWidth, kHeight);
}

void ActivityIndicatorHUD::show() {
  if (_visible || !_parentView) return;
  if (parentWidget() != _parentView) setParent(_parentView);
  _activityIndicator->startAnimating();
  QWidget::show();
  raise();
  _visible = true;
}

void ActivityIndicatorHUD::hide() {
  QWidget::hide();
  _activityIndicator->stopAnimating();
  _visible = false;
}

void ActivityIndicatorHUD::setStrokeColor(const QColor& colour) {
  _strokeColor = colour;
  update();
}

void ActivityIndicatorHUD::setRectColor(const QColor& colour) {
  _rectColor = colour;
  update();
}

void ActivityIndicatorHUD::setStrokeWidth(qreal width) {
  _strokeWidth = width;
  update();
}

void ActivityIndicatorHUD::setCornerRadius(qreal radius) {
  _cornerRadius = radius;
  update();
}

void ActivityIndicatorHUD::setParentView(QWidget* parentView) {
  if (_parentView) _parentView->removeEventFilter(this);
  _parentView = parentView;
  if (parentView) parentView->installEventFilter(this);
}

bool ActivityIndicatorHUD::eventFilter(QObject* watched, QEvent* event) {
  // All four margins are flexible: the HUD stays centred on a resized parent.
  if (watched == _parentView && event->type() == QEvent::Resize && parentWidget() == _parentView) centreOnParent();
  return QWidget::eventFilter(watched, event);
}

void ActivityIndicatorHUD::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  if (_cornerRadius > bounds.width() / 2) _cornerRadius = bounds.width() / 2;
  if (_cornerRadius > bounds.height() / 2) _cornerRadius = bounds.height() / 2;
  painter.setPen(_strokeColor.alpha() > 0 ? QPen(_strokeColor, _strokeWidth) : QPen(Qt::NoPen));
  painter.setBrush(_rectColor);
  painter.drawPath(drawing::roundedRectPath(bounds, _cornerRadius));
}
