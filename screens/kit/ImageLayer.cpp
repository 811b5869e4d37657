#include "screens/kit/ImageLayer.h"

#include <QPainter>
#include <QPropertyAnimation>

#include "screens/kit/Animation.h"
#include "screens/kit/Images.h"

ImageLayer::ImageLayer(const QString& imageName, QWidget* parent)
    : QWidget(parent), _glide(new QPropertyAnimation(this, "pos", this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _glide->setDuration(kGlideDurationMs);
  _glide->setEasingCurve(QEasingCurve::InOutQuad);
  setImage(imageName);
  _target = pos();
}

void ImageLayer::setImage(const QString& imageName) {
  _image = imageNamed(imageName);
  update();
}

void ImageLayer::glideTo(QPointF topLeft) {
  _target = topLeft;
  _glide->stop();
  if (!animationsEnabled() || !isVisible()) {
    move(topLeft.toPoint());
    return;
  }
  _glide->setStartValue(pos());
  _glide->setEndValue(topLeft.toPoint());
  _glide->start();
}

void ImageLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRectF(rect()), _image, QRectF(_image.rect()));
}
