// A row of segments, one selected; valueChanged(index) when the user picks one.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);
  int selectedSegment() const { return _selected; }
  // Programmatic selection also sends valueChanged, as the toolkit's does.
  void setSelectedSegment(int index);
  int numberOfSegments() const { return static_cast<int>(_titles.size()); }
  void setTintColor(const QColor& tint) { _tint = tint; update(); }

 signals:
  void valueChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList _titles;
  QList<QAbstractButton*> _segments;
  QColor _tint = QColor(128, 128, 128);
  int _selected = -1;
};
