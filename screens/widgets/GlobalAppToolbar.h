// The process-wide bottom toolbar: a black bar with a flexible space, the organise
// item and the maker's logo reaching above its top edge. One per process, made on
// the first sharedToolbar() call under a lock, never destroyed.
#pragma once

#include <QPointer>
#include <QWidget>

class GlobalAppToolbar {
 public:
  // The singleton's toolbar view, making the singleton first.
  static QWidget* sharedToolbar();

  QWidget* toolbar() const { return _toolbar; }

  GlobalAppToolbar(const GlobalAppToolbar&) = delete;
  GlobalAppToolbar& operator=(const GlobalAppToolbar&) = delete;

 private:
  GlobalAppToolbar();
  void initGlobalToolbar();
  void loadToolbar();

  QPointer<QWidget> _toolbar;
};
