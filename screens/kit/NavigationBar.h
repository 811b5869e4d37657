// The 44-point bar above the screens: back button or left item, title or title
// image, right item, and the network activity spinner.
#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QLabel;
class Screen;
class Spinner;

enum class BarStyle {
  Default,           // the blue-grey bar
  Black,             // dark bar, tinted
  BlackTranslucent,  // dark bar at alpha 0.8 (modal screens)
};

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationBar(QWidget* parent);

  void setBarStyle(BarStyle style);
  BarStyle barStyle() const { return _style; }
  // The bar's colour (black style: red = green = blue = 0.3 on the car list).
  void setTintColor(const QColor& tint);
  QColor tintColor() const { return _tint; }

  // Shows `screen`'s items; backTitle non-empty shows a back button with it when the
  // screen has no left item.
  void showItemsOf(Screen* screen, const QString& backTitle);

  QAbstractButton* leftButton() const { return _leftButton; }
  QAbstractButton* rightButton() const { return _rightButton; }
  QAbstractButton* backButton() const { return _backButton; }
  QString titleText() const;
  bool isNetworkActivityShown() const;

 signals:
  void backPressed();
  void appearanceChanged();  // the style or the tint

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutItems();
  void setNetworkActivityShown(bool shown);

  BarStyle _style = BarStyle::Default;
  QColor _tint;
  QAbstractButton* _leftButton = nullptr;
  QAbstractButton* _rightButton = nullptr;
  QAbstractButton* _backButton = nullptr;
  QLabel* _title = nullptr;
  QString _fullTitle;
  QLabel* _titleImage = nullptr;
  Spinner* _networkSpinner = nullptr;
  int _networkObserver = 0;
};
