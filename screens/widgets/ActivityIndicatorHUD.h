// The busy indicator a screen lays over its view while a server operation runs: a
// 180×130 translucent rounded rectangle, centred on the parent, with a large white
// spinner and one line of text.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class Label;
class Spinner;

class ActivityIndicatorHUD : public QWidget {
  Q_OBJECT
 public:
  // Geometry comes from the parent's size now; the HUD stays centred on resizes.
  explicit ActivityIndicatorHUD(QWidget* parentView);
  static ActivityIndicatorHUD* activityHUDWithParentView(QWidget* parentView);

  // Adds the HUD to its parent view once; hide() always takes it out.
  void show();
  void hide();
  bool isShownInParent() const { return _visible; }

  Label* messageLabel() const { return _messageLabel; }
  Spinner* activityIndicator() const { return _activityIndicator; }

  QColor strokeColor() const { return _strokeColor; }
  void setStrokeColor(const QColor& colour);
  QColor rectColor() const { return _rectColor; }
  void setRectColor(const QColor& colour);
  qreal strokeWidth() const { return _strokeWidth; }
  void setStrokeWidth(qreal width);
  // Clamped to half the width, then half the height, at the next drawing.
  qreal cornerRadius() const { return _cornerRadius; }
  void setCornerRadius(qreal radius);
  QWidget* parentView() const { return _parentView; }
  void setParentView(QWidget* parentView);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void centreOnParent();

  QPointer<QWidget> _parentView;
  Label* _messageLabel;
  Spinner* _activityIndicator;
  QColor _strokeColor = Qt::transparent;
  QColor _rectColor = QColor(0, 0, 0, 178);
  qreal _strokeWidth = 1.0;
  qreal _cornerRadius = 10.0;
  bool _visible = false;
};
