#include "screens/kit/AlertView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

#include "platform/Log.h"
#include "screens/kit/Animation.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"

namespace {
constexpr int kAlertWidth = 280;
// An action sheet spans a narrow window; on a wide one its buttons keep a phone's width.
constexpr int kSheetMaxWidth = 400;
constexpr int kButtonHeight = 44;
constexpr int kPadding = 16;
constexpr int kSpacing = 8;
const QColor kAccent(97, 115, 163);
const QColor kDestructive(200, 32, 32);

enum class ButtonLook { Plain, Default, Destructive, Cancel };

class AlertButton : public QAbstractButton {
 public:
  AlertButton(const QString& title, ButtonLook look, QWidget* parent) : QAbstractButton(parent), _look(look) {
    setText(title);
    setAccessibleName(title);
    setFont(boldSystemFont(16));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _look == ButtonLook::Default       ? kAccent
                  : _look == ButtonLook::Destructive ? kDestructive
                  : _look == ButtonLook::Cancel      ? QColor(70, 70, 70)
                                                     : QColor(232, 234, 240);
    if (isDown()) fill = fill.darker(130);
    QColor ink = _look == ButtonLook::Plain ? QColor(30, 40, 70) : QColor(Qt::white);
    QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(fill.darker(125), 1));
    painter.setBrush(drawing::linearGradient(area.topLeft(), area.bottomLeft(), {{0, fill.lighter(112)}, {1, fill}}));
    painter.drawRoundedRect(area, 8, 8);
    drawing::drawText(painter, area.adjusted(6, 0, -6, 0), text(), font(), ink, Qt::AlignCenter, Qt::ElideRight);
  }

 private:
  ButtonLook _look;
};

QList<QPointer<AlertView>>& shownAlerts() {
  static QList<QPointer<AlertView>> alerts;
  alerts.removeAll(nullptr);
  return alerts;
}
}  // namespace

AlertView::AlertView(QWidget* host, AlertSpec spec, bool sheet)
    : QWidget(host), _spec(std::move(spec)), _sheet(sheet) {
  if (_sheet) {
    if (!_spec.destructiveButton.isEmpty()) {
      _destructiveIndex = 0;
      _titles << _spec.destructiveButton;
    }
    _titles << _spec.otherButtons;
    if (!_spec.cancelButton.isEmpty()) {
      _cancelIndex = static_cast<int>(_titles.size());
      _titles << _spec.cancelButton;
    }
  } else {
    if (!_spec.cancelButton.isEmpty()) {
      _cancelIndex = 0;
      _titles << _spec.cancelButton;
    }
    _titles << _spec.otherButtons;
    // An alert's destructive button follows the others; Return never presses it.
    if (!_spec.destructiveButton.isEmpty()) {
      _destructiveIndex = static_cast<int>(_titles.size());
      _titles << _spec.destructiveButton;
    }
  }
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(_spec.title);
  build();
  // Sees the host's resizes and every key typed into the window while the alert is up.
  qApp->installEventFilter(this);
  setGeometry(host->rect());
  shownAlerts().append(this);
}

void AlertView::build() {
  _panel = new QWidget(this);
  _panel->setAttribute(Qt::WA_TranslucentBackground);
  auto addLabel = [this](const QString& text, const QFont& font, const QColor& colour) {
    if (text.isEmpty()) return;
    auto* label = new Label(text, font, colour, _panel);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  };
  if (_sheet) {
    addLabel(_spec.title, systemFont(14), QColor(60, 60, 60));
  } else {
    addLabel(_spec.title, boldSystemFont(18), Qt::black);
    addLabel(_spec.message, systemFont(15), QColor(40, 40, 40));
  }
  for (int index = 0; index < _titles.size(); ++index) {
    ButtonLook look = ButtonLook::Plain;
    if (index == _destructiveIndex) look = ButtonLook::Destructive;
    else if (_sheet && index == _cancelIndex) look = ButtonLook::Cancel;
    else if (!_sheet && index == defaultButtonIndex() && _titles.size() > 1) look = ButtonLook::Default;
    auto* button = new AlertButton(_titles[index], look, _panel);
    connect(button, &QAbstractButton::clicked, this, [this, index] { pressButton(index); });
    _buttons << button;
  }
}

int AlertView::defaultButtonIndex() const {
  if (_sheet) return _cancelIndex;
  const int others = static_cast<int>(_spec.otherButtons.size());
  if (others > 0) return (_cancelIndex >= 0 ? 1 : 0) + others - 1;
  return _cancelIndex;
}

QAbstractButton* AlertView::button(int index) const { return _buttons.value(index); }

void AlertView::layoutPanel() {
  const int width = _sheet ? std::clamp(this->width() - 2 * kSpacing, 0, kSheetMaxWidth)
                           : std::min(kAlertWidth, this->width() - 20);
  const int inner = width - 2 * kPadding;
  int y = kPadding;
  for (auto* label : _panel->findChildren<Label*>(Qt::FindDirectChildrenOnly)) {
    int height = label->heightForWidth(inner);
    label->setGeometry(kPadding, y, inner, height);
    y += height + kSpacing;
  }
  const bool sideBySide = !_sheet && _buttons.size() == 2;
  if (sideBySide) {
    int half = (inner - kSpacing) / 2;
    _buttons[0]->setGeometry(kPadding, y + 4, half, kButtonHeight);
    _buttons[1]->setGeometry(kPadding + half + kSpacing, y + 4, inner - half - kSpacing, kButtonHeight);
    y += 4 + kButtonHeight + kSpacing;
  } else {
    for (int index = 0; index < _buttons.size(); ++index) {
      // The sheet's cancel button stands apart from the actions.
      if (_sheet && index == _cancelIndex) y += kSpacing;
      _buttons[index]->setGeometry(kPadding, y + 4, inner, kButtonHeight);
      y += kButtonHeight + kSpacing;
    }
    y += 4;
  }
  const int height = y + kPadding - kSpacing;
  if (_sheet) _panel->setGeometry((this->width() - width) / 2, this->height() - height - kSpacing, width, height);
  else _panel->setGeometry((this->width() - width) / 2, std::max(0, (this->height() - height) / 2), width, height);
}

void AlertView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0, 0, 0, 110));
  QRectF panel = QRectF(_panel->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(0, 0, 0, 80), 1));
  painter.setBrush(QColor(248, 248, 250, 250));
  painter.drawRoundedRect(panel, 12, 12);
}

void AlertView::resizeEvent(QResizeEvent*) { layoutPanel(); }

bool AlertView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
  if (!keyEvent || watched == this || !watched->isWidgetType() || _closing) return QWidget::eventFilter(watched, event);
  // A field under the alert may hold the focus (a screen refocuses it after showing the
  // alert): the keys still belong to the frontmost alert, and no window shortcut fires.
  auto* target = static_cast<QWidget*>(watched);
  if (target->window() != window() || frontmostIn(this) != this) return QWidget::eventFilter(watched, event);
  event->accept();
  if (event->type() == QEvent::KeyPress) keyPressEvent(static_cast<QKeyEvent*>(event));
  return true;
}

bool AlertView::event(QEvent* event) {
  // Every key belongs to the alert, not to the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void AlertView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (defaultButtonIndex() >= 0) pressButton(defaultButtonIndex());
      return;
    case Qt::Key_Escape:
      if (_cancelIndex >= 0) pressButton(_cancelIndex);
      return;
    default:
      event->accept();  // nothing reaches the screen under the alert
  }
}

void AlertView::pressButton(int index) {
  if (_closing || index < 0 || index >= _titles.size()) return;
  _closing = true;
  shownAlerts().removeAll(this);
  hide();
  // The alert below (if any) takes the keyboard back.
  if (AlertView* below = frontmostIn(parentWidget())) below->setFocus();
  emit dismissed(index);
  if (_spec.onButton) _spec.onButton(index);
  close();
}

bool AlertView::pressButton(const QString& title) {
  int index = static_cast<int>(_titles.indexOf(title));
  if (index < 0) return false;
  pressButton(index);
  return true;
}

QList<AlertView*> AlertView::shownIn(const QWidget* window) {
  QList<AlertView*> alerts;
  const QWidget* top = window ? window->window() : nullptr;
  for (const auto& alert : shownAlerts()) {
    if (alert && !alert->_closing && alert->window() == top) alerts << alert;
  }
  return alerts;
}

AlertView* AlertView::frontmostIn(const QWidget* window) {
  auto alerts = shownIn(window);
  return alerts.isEmpty() ? nullptr : alerts.last();
}

void AlertView::presentInHost() {
  show();
  raise();
  setFocus();
  if (!_sheet || !animationsEnabled()) return;
  // Sheets slide up from the bottom edge.
  layoutPanel();
  auto* rise = new QPropertyAnimation(_panel, "pos", this);
  rise->setStartValue(QPoint(_panel->x(), height()));
  rise->setEndValue(_panel->pos());
  rise->setDuration(kSlideDurationMs);
  rise->setEasingCurve(QEasingCurve::OutQuad);
  rise->start(QAbstractAnimation::DeleteWhenStopped);
}

AlertView* showAlert(QWidget* over, AlertSpec spec) {
  if (!over) {
    LOG_ERROR("No window to show the alert \"%s\" in", spec.title.toUtf8().constData());
    return nullptr;
  }
  LOG_INFO("Alert: %s", spec.title.toUtf8().constData());
  auto* alert = new AlertView(over->window(), std::move(spec), false);
  alert->presentInHost();
  return alert;
}

AlertView* showActionSheet(QWidget* over, AlertSpec spec) {
  if (!over) {
    LOG_ERROR("No window to show the action sheet \"%s\" in", spec.title.toUtf8().constData());
    return nullptr;
  }
  LOG_INFO("Action sheet: %s", spec.title.toUtf8().constData());
  auto* alert = new AlertView(over->window(), std::move(spec), true);
  alert->presentInHost();
  return alert;
}
