// The application's one window: "AppBackground.png" over the whole window, the
// navigation stack on top of it, and the alerts over both.
#pragma once

#include <QWidget>

class NavigationController;
class Screen;

class AppWindow : public QWidget {
  Q_OBJECT
 public:
  // The window takes `root` as the root of its navigation stack; 320×480 points.
  explicit AppWindow(Screen* root, QWidget* parent = nullptr);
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
