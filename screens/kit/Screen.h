// The base of every screen: a widget with the lifecycle the navigation controller
// drives, a title (or a title image) and the bar items it wants.
//
//   viewDidLoad        once, before the screen first appears (build widgets here or
//                      in the constructor)
//   viewWillAppear     every time it is about to come on screen (push, pop back to
//   viewDidAppear        it, a modal over it dismissed), then when it is there
//   viewWillDisappear  every time it is about to leave (pushed over, popped, a
//   viewDidDisappear     modal presented over it), then when it is gone
//
// The screen fills the area below the 44-point bar; lay children out in points.
#pragma once

#include <QString>
#include <QWidget>

#include "screens/kit/BarItem.h"

class NavigationController;

class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(QWidget* parent = nullptr);

  QString title() const { return _title; }
  void setTitle(const QString& title);
  // An image shown in the bar in place of the title (the title still names the
  // back button of the screen above).
  QString titleImage() const { return _titleImage; }
  void setTitleImage(const QString& imageName);

  const BarItem& leftBarItem() const { return _left; }
  const BarItem& rightBarItem() const { return _right; }
  void setLeftBarItem(BarItem item);
  void setRightBarItem(BarItem item);
  void setRightBarItemEnabled(bool enabled);

  // The stack this screen is on (none before it is pushed or after it is popped).
  NavigationController* navigationController() const;

  bool isEditing() const { return _editing; }
  // The Edit/Done bar item calls this; table screens pass it on to their table.
  virtual void setEditing(bool editing, bool animated);

  bool isViewLoaded() const { return _loaded; }
  void loadViewIfNeeded();

  // The lifecycle (called by the navigation controller; screens override).
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

 signals:
  void navigationItemChanged();  // title, title image, bar items or editing changed

 private:
  QString _title;
  QString _titleImage;
  BarItem _left;
  BarItem _right;
  bool _editing = false;
  bool _loaded = false;
};
