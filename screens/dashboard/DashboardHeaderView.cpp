#include "screens/dashboard/DashboardHeaderView.h"

#include <QPainter>

#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"

namespace {

constexpr int kButtonSide = 80;

// Titles sit under the icon, two lines in bold white at 0.7 with a light shadow.
ImageButton* makeButton(QWidget* parent, int index, const QString& accessibleName) {
  auto* button = new ImageButton(parent);
  button->setGeometry(index * kButtonSide, 0, kButtonSide, kButtonSide);
  button->setFont(boldSystemFont(13));
  button->setTitleRect(QRectF(0, 40, kButtonSide, kButtonSide - 40));
  button->setTitleAlignment(Qt::AlignHCenter | Qt::AlignTop);
  button->setTitleColor(ImageButton::State::Normal, unitColor(1, 1, 1, 0.7));
  button->setTitleColor(ImageButton::State::Highlighted, unitColor(1, 1, 1, 0.7));
  button->setTitleShadowColor(ImageButton::State::Normal, unitColor(0.75, 0.75, 0.75, 0.5));
  button->setTitleShadowOffset(QPointF(0, 1));
  button->setAccessibleName(accessibleName);
  return button;
}

void setImages(ImageButton* button, const QString& normal, const QString& highlighted, const QString& disabled) {
  button->setBackgroundImage(ImageButton::State::Normal, normal);
  button->setBackgroundImage(ImageButton::State::Highlighted, highlighted);
  button->setBackgroundImage(ImageButton::State::Disabled, disabled);
}

}  // namespace

DashboardHeaderView::DashboardHeaderView(QWidget* parent) : QWidget(parent) {
  resize(320, kHeight);

  _button1 = makeButton(this, 0, QStringLiteral("Check Engine"));
  _button1->setText(localized("Check Engine").replace(QLatin1Char(' '), QLatin1Char('\n')));
  setImages(_button1, QStringLiteral("DashHeaderButtonEngineOrange.png"), QStringLiteral("DashHeaderButtonEngineDarkGray.png"),
            QStringLiteral("DashHeaderButtonEngineDarkGray.png"));
  _button1->setTitleColor(ImageButton::State::Disabled, unitColor(1, 1, 1, 0.2));
  _button1->setEnabled(false);
  connect(_button1, &QAbstractButton::clicked, this, [this] { showTroubleCodes(); });

  _button2 = makeButton(this, 1, QStringLiteral("Fuel Economy"));
  setImages(_button2, QStringLiteral("DashHeaderButtonFuelPumpGreen.png"),
            QStringLiteral("DashHeaderButtonFuelPumpDarkGray.png"), QStringLiteral("DashHeaderButtonFuelPumpDarkGray.png"));
  setMpg(0);
  connect(_button2, &QAbstractButton::clicked, this, [this] { resetMPG(); });

  _button3 = makeButton(this, 2, QStringLiteral("Battery"));
  setImages(_button3, QStringLiteral("DashHeaderButtonBatteryRed.png"), QStringLiteral("DashHeaderButtonBatteryRed.png"),
            QStringLiteral("DashHeaderButtonDarkGray.png"));
  _button3->setText(QStringLiteral("0.0V"));

  _button4 = makeButton(this, 3, QStringLiteral("Idle"));
  setImages(_button4, QStringLiteral("DashHeaderButtonOrange.png"), QStringLiteral("DashHeaderButtonOrange.png"),
            QStringLiteral("DashHeaderButtonDarkGray.png"));
  _button4->setEnabled(false);

  _connStatusLabel = new Label(localized("Connecting..."), systemFont(13), Qt::white, this);
  _connStatusLabel->setAlignment(Qt::AlignCenter);
}

void DashboardHeaderView::resizeEvent(QResizeEvent*) {
  // The buttons keep their 80 points; a wider table centres them.
  int left = (width() - 4 * kButtonSide) / 2;
  int index = 0;
  for (ImageButton* button : {_button1, _button2, _button3, _button4}) button->move(left + kButtonSide * index++, 0);
  _connStatusLabel->setGeometry(0, kButtonSide, width(), kHeight - kButtonSide);
}

void DashboardHeaderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), unitColor(0, 0, 0, 0.7));
}

void DashboardHeaderView::setConnected(bool connected) {
  _connected = connected;
  _connStatusLabel->setText(connected ? localized("Scanning") : localized("Connecting"));
}

void DashboardHeaderView::showConnectionFailure() { _connStatusLabel->setText(localized("Disconnected")); }

QString DashboardHeaderView::statusText() const { return _connStatusLabel->text(); }

void DashboardHeaderView::setCheckEngineActive(bool active) {
  _checkEngineActive = active;
  _button1->setEnabled(active);
}

void DashboardHeaderView::setMpg(double mpg) {
  _button2->setText(QString::asprintf("%0.1f ", mpg) + localized("MPG"));
}

double DashboardHeaderView::mpg() const { return _button2->text().section(QLatin1Char(' '), 0, 0).toDouble(); }

void DashboardHeaderView::setBatteryLabelText(const QString& text) { _button3->setText(text); }

QString DashboardHeaderView::batteryLabelText() const { return _button3->text(); }

void DashboardHeaderView::showTroubleCodes() {
  if (_parentDelegate != nullptr) _parentDelegate->showTroubleCodeDisplay();
}

void DashboardHeaderView::resetMPG() {
  if (_parentDelegate != nullptr) _parentDelegate->resetInstantMPG();
}
