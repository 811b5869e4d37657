// The application's one window: the background over the whole window, the navigation
// stack on top of it, and the alerts over both. It resizes freely down to 320×480 points;
// the screens lay out to whatever size it has.
#pragma once

#include <QWidget>

class NavigationController;
class Screen;

class AppWindow : public QWidget {
  Q_OBJECT
 public:
  // The window takes `root` as the root of its navigation stack; 320×480 points until
  // resized.
  explicit AppWindow(Screen* root, QWidget* parent = nullptr);
  // The size to open at on a screen with `available` points: two panes where they fit
  // comfortably, else the smallest canvas.
  static QSize startingSize(QSize available);
  NavigationController* navigationController() const { return _navigation; }

 signals:
  void closing();  // the user closed the window

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  NavigationController* _navigation;
};
