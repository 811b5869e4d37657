// The quick start: two numbered steps (join the adapter's Wi-Fi network, add a car)
// with three pictures, in a 320×704 scrolling page. Shown once, at the first launch.
#pragma once

#include <QColor>

#include "screens/kit/Screen.h"

class Label;
class QLabel;
class QScrollArea;
class QVariantAnimation;

class FirstUseViewController : public Screen {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 320;
  static constexpr int kContentHeight = 704;
  static constexpr int kFadeDurationMs = 200;

  FirstUseViewController();

  void dismiss();

  QScrollArea* scrollView() const { return _scrollView; }
  QColor backgroundColor() const { return _background; }

  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildSection(QWidget* page, int top, const char* number, const char* header, const char* text, int textHeight);
  QLabel* addPicture(QWidget* page, int top, const char* imageName);
  void fadeBackgroundTo(const QColor& colour, int durationMs);

  QScrollArea* _scrollView;
  QLabel* _section1ImageWiFiSettings = nullptr;
  QLabel* _section1ImageAdHocSelect = nullptr;
  QLabel* _section2ImageCreateCar = nullptr;
  QColor _background = restingColour();
  QVariantAnimation* _fade = nullptr;

  // Opaque grey (0.8) while the screen is not shown.
  static QColor restingColour() { return QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f); }
};
