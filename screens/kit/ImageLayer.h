// An image that glides to a new place: the needle of the sensor rows.
// The move takes 1 s, ease in and out; while animations are off it is immediate.
#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QPropertyAnimation;

class ImageLayer : public QWidget {
  Q_OBJECT
 public:
  ImageLayer(const QString& imageName, QWidget* parent);
  void setImage(const QString& imageName);

  // Moves the layer's top-left corner to `topLeft` (parent's points), gliding.
  void glideTo(QPointF topLeft);
  // Where the last glideTo sends it (the end of a running glide).
  QPointF targetPosition() const { return _target; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap _image;
  QPointF _target;
  QPropertyAnimation* _glide;
};
