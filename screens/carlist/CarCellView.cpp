#include "screens/carlist/CarCellView.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include "screens/kit/Canvas.h"
#include "screens/kit/Controls.h"
#include "screens/kit/Drawing.h"

namespace {

const QRectF kSyncMarkRect(12.5, 22.5, 30, 30);
const QRectF kActivityTextRect(10, 55, 35, 15);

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

QString CarCellView::lastUploadText() const {
  QDateTime when = _car && _car->lastUpload()
                       ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*_car->lastUpload() * 1000.0))
                       : QDateTime::currentDateTime();
  QLocale locale;
  // The C locale's short forms are long ("11 Dec 2026 14:40:00"); a compact one fits the row.
  if (locale.language() == QLocale::C) return when.toString("dd/MM/yy HH:mm");
  return locale.toString(when.date(), QLocale::ShortFormat) + " " + locale.toString(when.time(), QLocale::ShortFormat);
}

QString CarCellView::fuelEconomyText() const {
  return QString::asprintf("%.1f MPG", _car ? _car->averageMPG() : 0.0);
}

void CarCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool wide = isWideOrientation(this);
  const qreal textWidth = wide ? 390 : 230;
  const qreal uploadWidth = wide ? 260 : 100;
  const QColor white = Qt::white;
  auto colour = [&](const QColor& normal) { return _highlighted ? white : normal; };

  if (!_synchronizing) {
    drawing::drawImage(painter, kSyncMarkRect, _synchronized ? "Tick30x30.png" : "Warning30x30.png");
  } else if (!_activityText.isEmpty()) {
    drawing::drawText(painter, kActivityTextRect, _activityText, boldSystemFont(9), colour(Qt::gray), Qt::AlignCenter);
  }
  drawing::drawText(painter, QRectF(55, 10, textWidth, 25), nameText(), boldSystemFont(18), colour(Qt::black));
  drawing::drawText(painter, QRectF(55, 35, textWidth, 15), yearMakeModelText(), systemFont(12),
                    colour(Qt::lightGray));
  drawing::drawText(painter, QRectF(55, 50, uploadWidth, 15), lastUploadText(), systemFont(12), colour(Qt::lightGray));
  drawing::drawText(painter, QRectF(width() - 120, 50, 100, 25), fuelEconomyText(), boldSystemFont(14),
                    colour(Qt::darkGray), Qt::AlignRight | Qt::AlignVCenter);
}
