#include "screens/kit/Screen.h"

#include "screens/kit/NavigationController.h"

Screen::Screen(QWidget* parent) : QWidget(parent) {}

void Screen::setTitle(const QString& title) {
  _title = title;
  setAccessibleName(title);
  emit navigationItemChanged();
}

void Screen::setTitleImage(const QString& imageName) {
  _titleImage = imageName;
  emit navigationItemChanged();
}

void Screen::setLeftBarItem(BarItem item) {
  _left = std::move(item);
  emit navigationItemChanged();
}

void Screen::setRightBarItem(BarItem item) {
  _right = std::move(item);
  emit navigationItemChanged();
}

void Screen::setRightBarItemEnabled(bool enabled) {
  _right.enabled = enabled;
  emit navigationItemChanged();
}

NavigationController* Screen::navigationController() const {
  return qobject_cast<NavigationController*>(parentWidget());
}

void Screen::setEditing(bool editing, bool) {
  _editing = editing;
  emit navigationItemChanged();
}

void Screen::loadViewIfNeeded() {
  if (_loaded) return;
  _loaded = true;
  viewDidLoad();
}
