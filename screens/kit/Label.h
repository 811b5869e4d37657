// A one-line (or wrapped) label as the screens describe them: font, colour, a
// highlighted colour, an optional text shadow, and truncation in the middle.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPointF>

class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent = nullptr);
  Label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

  void setTextColor(const QColor& colour);
  QColor textColor() const { return _colour; }
  void setHighlightedTextColor(const QColor& colour) { _highlightedColour = colour; update(); }
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return _highlighted; }

  void setShadow(const QColor& colour, QPointF offset);
  // One line: how a text too long is cut (default: in the middle). Wrapped labels
  // (setWordWrap) are not cut.
  void setElideMode(Qt::TextElideMode mode) { _elide = mode; update(); }
  // One line: a text too wide is drawn smaller, down to `points`, before it is cut
  // (0, the default: never smaller). DejaVu Sans runs wider than the fonts the
  // layouts were measured with.
  void setMinimumFontSize(qreal points) { _minimumPoints = points; update(); }
  // The font the text is drawn in now (smaller than font() when shrunk to fit).
  QFont drawnFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _colour = Qt::black;
  QColor _highlightedColour = Qt::white;
  QColor _shadow;
  QPointF _shadowOffset;
  Qt::TextElideMode _elide = Qt::ElideMiddle;
  qreal _minimumPoints = 0;
  bool _highlighted = false;
};
