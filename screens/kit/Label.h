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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _colour = Qt::black;
  QColor _highlightedColour = Qt::white;
  QColor _shadow;
  QPointF _shadowOffset;
  Qt::TextElideMode _elide = Qt::ElideMiddle;
  bool _highlighted = false;
};
