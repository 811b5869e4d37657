// The titled section header (320×40) of the car list, the trouble codes and the
// car entry form: a bold dark grey title with a white shadow.
#pragma once

#include <QWidget>

class Label;

class MyCarsSectionHeaderView : public QWidget {
  Q_OBJECT
 public:
  explicit MyCarsSectionHeaderView(const QRect& frame = QRect(0, 0, 320, 40), QWidget* parent = nullptr);
  Label* sectionTitleLabel() const { return _sectionTitleLabel; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Label* _sectionTitleLabel;
};
