#include "screens/kit/NavigationBar.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "platform/ActivityIndicator.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "screens/kit/Canvas.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"
#include "screens/kit/Screen.h"
#include "screens/kit/Spinner.h"

namespace {
constexpr int kBarButtonHeight = 30;
constexpr int kMargin = 5;
constexpr int kTitlePoints = 20;
constexpr int kSmallestTitlePoints = 15;
const QColor kDefaultTint(97, 115, 163);  // the blue-grey of the default bar
const QColor kBlackTint(26, 26, 26);
const QColor kDoneColour(60, 110, 200);

enum class ButtonShape { Bordered, Done, Back };

// A bar button: a 30-point pill (a back arrow for the back button) in the bar's
// tint, inside a 44-point touch target.
class BarButton : public QAbstractButton {
 public:
  BarButton(ButtonShape shape, QWidget* parent) : QAbstractButton(parent), _shape(shape) {
    setFont(boldSystemFont(12));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);  // the keyboard reaches it by Tab (Space presses it); a click keeps the focus
    setAttribute(Qt::WA_Hover);
  }
  void setShape(ButtonShape shape) {
    _shape = shape;
    update();
  }
  void setTint(const QColor& tint) {
    _tint = tint;
    update();
  }
  QSize sizeHint() const override {
    qreal text = QFontMetricsF(font()).horizontalAdvance(this->text());
    int arrow = _shape == ButtonShape::Back ? 8 : 0;
    return {std::max(44, static_cast<int>(std::ceil(text)) + 20 + arrow), kNavigationBarHeight};
  }

 protected:
  // Return presses it as Space does: no bar button is a destructive one.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      animateClick();
      return event->accept();
    }
    QAbstractButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF pill(0.5, (height() - kBarButtonHeight) / 2.0 + 0.5, width() - 1.0, kBarButtonHeight - 1.0);
    QPainterPath path;
    if (_shape == ButtonShape::Back) {
      const qreal arrow = 10, r = 5;
      path.moveTo(pill.left(), pill.center().y());
      drawing::addArcToPoint(path, QPointF(pill.left() + arrow, pill.top()), QPointF(pill.right(), pill.top()), 2);
      drawing::addArcToPoint(path, pill.topRight(), pill.bottomRight(), r);
      drawing::addArcToPoint(path, pill.bottomRight(), QPointF(pill.left() + arrow, pill.bottom()), r);
      drawing::addArcToPoint(path, QPointF(pill.left() + arrow, pill.bottom()), QPointF(pill.left(), pill.center().y()), 2);
      path.closeSubpath();
    } else {
      path = drawing::roundedRectPath(pill, 5);
    }
    QColor base = _shape == ButtonShape::Done ? kDoneColour : _tint.darker(125);
    if (isDown()) base = base.darker(140);
    else if (isEnabled() && underMouse()) base = base.lighter(115);
    if (!isEnabled()) base.setAlphaF(0.5f);
    painter.fillPath(path, drawing::linearGradient(pill.topLeft(), pill.bottomLeft(),
                                                   {{0, base.lighter(130)}, {0.5, base}, {1, base.darker(110)}}));
    painter.setPen(QPen(base.darker(170), 1));
    painter.drawPath(path);
    QRectF textRect = pill.adjusted(_shape == ButtonShape::Back ? 8 : 0, 0, 0, 0);
    QColor textColour = isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 120);
    drawing::drawTextWithShadow(painter, textRect, text(), font(), textColour, QColor(0, 0, 0, 110), {0, -1},
                                Qt::AlignCenter, Qt::ElideRight);
  }

 private:
  ButtonShape _shape;
  QColor _tint = kDefaultTint;
};

BarButton* asBarButton(QAbstractButton* button) { return static_cast<BarButton*>(button); }
}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFixedHeight(kNavigationBarHeight);
  _title = new QLabel(this);
  _title->setAlignment(Qt::AlignCenter);
  _title->setFont(boldSystemFont(kTitlePoints));
  QPalette palette = _title->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  _title->setPalette(palette);
  _titleImage = new QLabel(this);
  _titleImage->setAlignment(Qt::AlignCenter);
  _titleImage->hide();
  _leftButton = new BarButton(ButtonShape::Bordered, this);
  _rightButton = new BarButton(ButtonShape::Bordered, this);
  _backButton = new BarButton(ButtonShape::Back, this);
  _leftButton->hide();
  _rightButton->hide();
  _backButton->hide();
  connect(_backButton, &QAbstractButton::clicked, this, &NavigationBar::backPressed);
  _networkSpinner = new Spinner(Spinner::Style::White, this);
  _networkSpinner->setAccessibleName(QStringLiteral("Network activity"));
  // The counted indicator announces each change on the main thread.
  _networkObserver = NotificationCenter::defaultCenter().addObserver(
      kNetworkActivityIndicatorChangedNotification, [this](const Notification&) {
        if (mainRunLoop().isMainThread()) setNetworkActivityShown(NetworkActivityIndicator::isVisible());
      });
  connect(this, &QObject::destroyed, [token = _networkObserver] { NotificationCenter::defaultCenter().removeObserver(token); });
  setNetworkActivityShown(NetworkActivityIndicator::isVisible());
  setTintColor(kDefaultTint);
}

void NavigationBar::setBarStyle(BarStyle style) {
  _style = style;
  if (style != BarStyle::Default && _tint == kDefaultTint) _tint = kBlackTint;
  if (style == BarStyle::Default && _tint == kBlackTint) _tint = kDefaultTint;
  setTintColor(_tint);
}

void NavigationBar::setTintColor(const QColor& tint) {
  _tint = tint;
  for (QAbstractButton* button : {_leftButton, _rightButton, _backButton}) asBarButton(button)->setTint(tint);
  update();
  emit appearanceChanged();
}

namespace {
void showItem(QAbstractButton* button, const BarItem& item, bool editing, const std::function<void()>& action) {
  if (item.kind == BarItem::Kind::None) {
    button->hide();
    return;
  }
  QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
  button->setText(item.displayedTitle(editing));
  button->setAccessibleName(item.accessibleName(editing));
  button->setEnabled(item.enabled);
  asBarButton(button)->setShape(item.isDoneStyle(editing) ? ButtonShape::Done : ButtonShape::Bordered);
  if (item.kind == BarItem::Kind::Add) button->setFont(boldSystemFont(20));
  else button->setFont(boldSystemFont(12));
  QObject::connect(button, &QAbstractButton::clicked, button, [action] {
    if (action) action();
  });
  button->show();
}

std::function<void()> actionFor(Screen* screen, const BarItem& item) {
  if (item.kind == BarItem::Kind::Edit) {
    QPointer<Screen> target(screen);
    return [target] {
      if (target) target->setEditing(!target->isEditing(), true);
    };
  }
  return item.action;
}
}  // namespace

void NavigationBar::showItemsOf(Screen* screen, const QString& backTitle) {
  const bool editing = screen && screen->isEditing();
  if (screen) {
    showItem(_leftButton, screen->leftBarItem(), editing, actionFor(screen, screen->leftBarItem()));
    showItem(_rightButton, screen->rightBarItem(), editing, actionFor(screen, screen->rightBarItem()));
  } else {
    _leftButton->hide();
    _rightButton->hide();
  }
  const bool back = screen && screen->leftBarItem().kind == BarItem::Kind::None && !backTitle.isEmpty();
  _backButton->setText(backTitle);
  _backButton->setAccessibleName(backTitle);
  _backButton->setVisible(back);
  const QString image = screen ? screen->titleImage() : QString();
  _fullTitle = screen ? screen->title() : QString();
  _title->setAccessibleName(_fullTitle);
  _title->setVisible(image.isEmpty());
  if (!image.isEmpty()) _titleImage->setPixmap(imageNamed(image));
  _titleImage->setVisible(!image.isEmpty());
  layoutItems();
}

QString NavigationBar::titleText() const { return _fullTitle; }

bool NavigationBar::isNetworkActivityShown() const { return _networkSpinner->isAnimating(); }

void NavigationBar::setNetworkActivityShown(bool shown) {
  if (shown) _networkSpinner->startAnimating();
  else _networkSpinner->stopAnimating();
  layoutItems();
}

void NavigationBar::resizeEvent(QResizeEvent*) { layoutItems(); }

void NavigationBar::layoutItems() {
  int left = kMargin;
  int right = width() - kMargin;
  for (QAbstractButton* button : {_backButton, _leftButton}) {
    if (!button->isVisibleTo(this)) continue;
    int w = std::min(button->sizeHint().width(), width() / 3);
    button->setGeometry(left, 0, w, kNavigationBarHeight);
    left += w + kMargin;
  }
  if (_rightButton->isVisibleTo(this)) {
    int w = std::min(_rightButton->sizeHint().width(), width() / 3);
    right -= w;
    _rightButton->setGeometry(right, 0, w, kNavigationBarHeight);
    right -= kMargin;
  }
  const int spinner = Spinner::sideForStyle(Spinner::Style::White);
  if (_networkSpinner->isAnimating()) {
    right -= spinner;
    _networkSpinner->setGeometry(right, (kNavigationBarHeight - spinner) / 2, spinner, spinner);
    right -= kMargin;
  }
  // The title stays centred on the bar while it fits between the buttons; a longer one
  // moves into all the room between them, then takes a smaller face, and only then is cut.
  QFont font = boldSystemFont(kTitlePoints);
  int half = std::min(width() / 2 - left, right - width() / 2);
  QRect titleRect(width() / 2 - half, 0, std::max(0, 2 * half), kNavigationBarHeight);
  if (QFontMetrics(font).horizontalAdvance(_fullTitle) > titleRect.width()) {
    titleRect = QRect(left, 0, std::max(0, right - left), kNavigationBarHeight);
    for (int points = kTitlePoints - 1;
         points >= kSmallestTitlePoints && QFontMetrics(font).horizontalAdvance(_fullTitle) > titleRect.width(); --points) {
      font = boldSystemFont(points);
    }
  }
  _title->setFont(font);
  _title->setText(QFontMetrics(font).elidedText(_fullTitle, Qt::ElideRight, titleRect.width()));
  _title->setGeometry(titleRect);
  _titleImage->setGeometry(titleRect);
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRectF bar(rect());
  QColor base = _tint;
  if (_style == BarStyle::BlackTranslucent) {
    // A modal's bar lies over the screen it was presented from, whose own bar must not show
    // through: the translucency is over the window's darkness, not over other buttons.
    painter.fillRect(bar, QColor(16, 16, 16));
    base.setAlphaF(0.8f);
  }
  QColor top = base.lighter(_style == BarStyle::Default ? 125 : 160);
  top.setAlpha(base.alpha());
  painter.fillRect(bar, drawing::linearGradient(bar.topLeft(), bar.bottomLeft(), {{0, top}, {0.5, base}, {1, base.darker(115)}}));
  painter.setPen(QColor(0, 0, 0, 140));
  painter.drawLine(QPointF(0, bar.bottom()), QPointF(bar.right(), bar.bottom()));
}
