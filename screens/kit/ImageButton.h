// A button drawn from images: a background per state (stretched with caps), an
// optional image, and a title with per-state colours and a shadow.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMap>
#include <QPixmap>

class ImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Normal, Highlighted, Disabled };

  explicit ImageButton(QWidget* parent = nullptr);

  void setBackgroundImage(State state, const QString& imageName);
  // Caps of the stretchable background (left/right columns, top/bottom rows).
  void setBackgroundCaps(int leftCap, int topCap);
  void setImage(State state, const QString& imageName);
  // Where the image goes; default: centred, or left of the title when both show.
  void setImageRect(const QRectF& rect) { _imageRect = rect; update(); }
  void setTitleColor(State state, const QColor& colour);
  void setTitleShadowColor(State state, const QColor& colour);
  void setTitleShadowOffset(QPointF offset) { _shadowOffset = offset; update(); }
  // Where the title goes; default: the whole button. Titles may hold "\n".
  void setTitleRect(const QRectF& rect) { _titleRect = rect; update(); }
  void setTitleAlignment(Qt::Alignment alignment) { _titleAlignment = alignment; update(); }
  // Off: a pressed button with no highlighted images is not dimmed.
  void setAdjustsImageWhenHighlighted(bool adjusts) { _dimWhenPressed = adjusts; update(); }

  State currentState() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  template <typename T>
  T forState(const QMap<State, T>& values, T fallback) const;

  QMap<State, QPixmap> _backgrounds;
  QMap<State, QPixmap> _images;
  QMap<State, QColor> _titleColours;
  QMap<State, QColor> _shadowColours;
  QPointF _shadowOffset;
  QRectF _imageRect;
  QRectF _titleRect;
  Qt::Alignment _titleAlignment = Qt::AlignCenter;
  int _leftCap = 0;
  int _topCap = 0;
  bool _dimWhenPressed = true;
};
