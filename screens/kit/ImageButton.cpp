#include "screens/kit/ImageButton.h"

#include <QPainter>

#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
  setFont(boldSystemFont(15));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);  // repainted as the pointer comes and goes
}

void ImageButton::setBackgroundImage(State state, const QString& imageName) {
  _backgrounds[state] = imageNamed(imageName);
  update();
}

void ImageButton::setBackgroundCaps(int leftCap, int topCap) {
  _leftCap = leftCap;
  _topCap = topCap;
  update();
}

void ImageButton::setImage(State state, const QString& imageName) {
  _images[state] = imageNamed(imageName);
  update();
}

void ImageButton::setTitleColor(State state, const QColor& colour) {
  _titleColours[state] = colour;
  update();
}

void ImageButton::setTitleShadowColor(State state, const QColor& colour) {
  _shadowColours[state] = colour;
  update();
}

ImageButton::State ImageButton::currentState() const {
  if (!isEnabled()) return State::Disabled;
  return isDown() || isChecked() ? State::Highlighted : State::Normal;
}

template <typename T>
T ImageButton::forState(const QMap<State, T>& values, T fallback) const {
  auto found = values.find(currentState());
  if (found != values.end()) return *found;
  found = values.find(State::Normal);
  return found != values.end() ? *found : fallback;
}

void ImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area(rect());
  const State state = currentState();
  const bool ownLook = _backgrounds.contains(state) || _images.contains(state);
  // A pressed or disabled button without images of its own is the normal one,
  // dimmed (unless told not to).
  const bool dim = !ownLook && state != State::Normal && (_dimWhenPressed || state == State::Disabled);
  QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(devicePixelRatioF());
  layer.fill(Qt::transparent);
  {
    QPainter images(&layer);
    images.setRenderHint(QPainter::SmoothPixmapTransform);
    QPixmap background = forState(_backgrounds, QPixmap());
    if (!background.isNull()) drawing::drawStretchableImage(images, area, background, _leftCap, _topCap);
    QPixmap image = forState(_images, QPixmap());
    if (!image.isNull()) {
      QSizeF size = image.deviceIndependentSize();
      QRectF target = _imageRect.isNull() ? QRectF(QPointF(area.center().x() - size.width() / 2,
                                                           area.center().y() - size.height() / 2), size)
                                          : _imageRect;
      images.drawPixmap(target, image, QRectF(image.rect()));
    }
    if (dim) {
      images.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      images.fillRect(area, state == State::Disabled ? QColor(255, 255, 255, 110) : QColor(0, 0, 0, 80));
    } else if (state == State::Normal && testAttribute(Qt::WA_UnderMouse)) {
      // Under the pointer the button lightens a little, only where it is drawn.
      images.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      images.fillRect(area, QColor(255, 255, 255, 50));
    }
  }
  painter.drawImage(area, layer);
  if (text().isEmpty()) return;
  const QRectF titleArea = _titleRect.isNull() ? area : _titleRect;
  const QColor colour = forState(_titleColours, QColor(Qt::white));
  const QColor shadow = forState(_shadowColours, QColor(Qt::transparent));
  painter.setFont(font());
  if (shadow.alpha() > 0 && !_shadowOffset.isNull()) {
    painter.setPen(shadow);
    painter.drawText(titleArea.translated(_shadowOffset), static_cast<int>(_titleAlignment), text());
  }
  painter.setPen(colour);
  painter.drawText(titleArea, static_cast<int>(_titleAlignment), text());
}
