#include "screens/carlist/CarCellView.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <algorithm>
#include <QLocale>
#include <QPainter>

#include "screens/dashboard/FuelEconomyText.h"
#include "screens/kit/Canvas.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Spinner.h"

namespace {

const QRectF kSyncMarkRect(12.5, 22.5, 30, 30);
const QRectF kActivityTextRect(10, 55, 35, 15);
const QString kCarRowVinSeparator = QStringLiteral(" \u00B7 ");

QString textOf(const OptionalText& text) { return text ? QString::fromStdString(*text) : QString(); }

}  // namespace

CarCellView::CarCellView(QWidget* parent) : QWidget(parent), _activityView(new Spinner(Spinner::Style::Gray, this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the row takes the touches
  _activityView->setGeometry(13, 23, 27, 27);
  _activityView->setHidesWhenStopped(true);
}

void CarCellView::setCar(CarObjectPtr car) {
  _car = std::move(car);
  update();
}

void CarCellView::setHighlighted(bool highlighted) {
  if (_highlighted == highlighted) return;
  _highlighted = highlighted;
  update();
}

void CarCellView::setSynchronized(bool synchronized) {
  if (_synchronized == synchronized) return;
  _synchronized = synchronized;
  update();
}

void CarCellView::setSynchronizing(bool synchronizing) {
  _synchronizing = synchronizing;
  if (synchronizing) _activityView->startAnimating();
  else _activityView->stopAnimating();
  update();
}

void CarCellView::setActivityText(const QString& text) {
  if (_activityText == text) return;
  _activityText = text;
  update();
}

void CarCellView::setEditing(bool editing) {
  _editing = editing;
  update();
}

QString CarCellView::nameText() const { return _car ? textOf(_car->name()) : QString(); }

QString CarCellView::yearMakeModelText() const {
  if (!_car) return {};
  QString text;
  if (_car->year()) text += textOf(_car->year()) + " ";
  if (_car->make()) text += textOf(_car->make()) + " ";
  if (_car->model()) text += textOf(_car->model());
  return text;
}

QString CarCellView::subtitleText() const {
  if (!_car || !_car->VIN()) return yearMakeModelText();
  const QString yearMakeModel = yearMakeModelText().trimmed();
  const QString vin = textOf(_car->VIN());
  return yearMakeModel.isEmpty() ? vin : yearMakeModel + kCarRowVinSeparator + vin;
}

// The VIN is the part that tells two like cars apart, so the year, make and model give way to it.
QString CarCellView::shownSubtitleText() const {
  const QString full = subtitleText();
  const QFontMetricsF metrics(systemFont(12));
  const qreal width = textLayout().yearMakeModel.width();
  if (!_car || !_car->VIN() || metrics.horizontalAdvance(full) <= width) return full;
  const QString tail = kCarRowVinSeparator + textOf(_car->VIN());
  const QString yearMakeModel = yearMakeModelText().trimmed();
  if (yearMakeModel.isEmpty()) return full;
  const qreal room = width - metrics.horizontalAdvance(tail);
  if (room < metrics.horizontalAdvance(QString(QChar(0x2026))) * 2) return textOf(_car->VIN());
  return metrics.elidedText(yearMakeModel, Qt::ElideRight, room) + tail;
}

namespace {

QDateTime carRowLastUpload(const CarObjectPtr& car) {
  return car && car->lastUpload() ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*car->lastUpload() * 1000.0))
                                  : QDateTime::currentDateTime();
}

// The C locale's short forms are long ("11 Dec 2026 14:40:00"); compact ones fit the row.
QString carRowDate(const QDate& date) {
  QLocale locale;
  return locale.language() == QLocale::C ? date.toString("dd/MM/yy") : locale.toString(date, QLocale::ShortFormat);
}

QString carRowTime(const QTime& time) {
  QLocale locale;
  return locale.language() == QLocale::C ? time.toString("HH:mm") : locale.toString(time, QLocale::ShortFormat);
}

}  // namespace

QString CarCellView::lastUploadText() const {
  const QDateTime when = carRowLastUpload(_car);
  return carRowDate(when.date()) + " " + carRowTime(when.time());
}

// Where the row is narrow (its Delete button shown) the day alone, rather than a cut text.
QString CarCellView::shownLastUploadText() const {
  const QString full = lastUploadText();
  if (QFontMetricsF(systemFont(12)).horizontalAdvance(full) <= textLayout().lastUpload.width()) return full;
  return carRowDate(carRowLastUpload(_car).date());
}

QString CarCellView::fuelEconomyText() const {
  return ::fuelEconomyText(_car ? _car->averageMPG() : 0.0);
}

CarCellView::TextLayout CarCellView::textLayout() const {
  constexpr qreal kLeft = 55;
  constexpr qreal kRightMargin = 20;
  constexpr qreal kGap = 6;
  const bool wide = isWideOrientation(this);
  const qreal room = std::max<qreal>(0, width() - kLeft - 5);
  const qreal textWidth = std::min<qreal>(wide ? 390 : 230, room);
  // The fuel economy keeps its place at the right edge; the date gives way to it.
  const qreal economyWidth = std::min<qreal>(
      100, QFontMetricsF(boldSystemFont(14)).horizontalAdvance(fuelEconomyText()) + 2);
  // In a narrow row the fuel economy moves towards the edge so that at least the day shows.
  const qreal dayWidth = QFontMetricsF(systemFont(12)).horizontalAdvance(carRowDate(carRowLastUpload(_car).date()));
  const qreal shortfall = std::max<qreal>(0, kLeft + dayWidth + kGap + economyWidth + kRightMargin - width());
  const qreal margin = std::max<qreal>(2, kRightMargin - shortfall);
  const qreal economyLeft = std::max<qreal>(kLeft, width() - margin - economyWidth);
  const qreal uploadWidth = std::clamp<qreal>(economyLeft - kGap - kLeft, 0, wide ? 260 : 100);
  return TextLayout{QRectF(kLeft, 10, textWidth, 25), QRectF(kLeft, 35, textWidth, 15),
                    QRectF(kLeft, 50, uploadWidth, 15), QRectF(economyLeft, 50, economyWidth, 25)};
}

void CarCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const TextLayout layout = textLayout();
  const QColor white = Qt::white;
  auto colour = [&](const QColor& normal) { return _highlighted ? white : normal; };

  if (!_synchronizing) {
    drawing::drawImage(painter, kSyncMarkRect, _synchronized ? "Tick30x30.png" : "Warning30x30.png");
  } else if (!_activityText.isEmpty()) {
    drawing::drawText(painter, kActivityTextRect, _activityText, boldSystemFont(9), colour(Qt::gray), Qt::AlignCenter);
  }
  drawing::drawText(painter, layout.name, nameText(), boldSystemFont(18), colour(Qt::black));
  drawing::drawText(painter, layout.yearMakeModel, shownSubtitleText(), systemFont(12), colour(Qt::lightGray));
  drawing::drawText(painter, layout.lastUpload, shownLastUploadText(), systemFont(12), colour(Qt::lightGray));
  drawing::drawText(painter, layout.fuelEconomy, fuelEconomyText(), boldSystemFont(14), colour(Qt::darkGray),
                    Qt::AlignRight | Qt::AlignVCenter);
}
