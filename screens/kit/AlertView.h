// Alerts and action sheets, drawn inside the window over a dimmed backdrop (no
// separate top-level dialog: touch panels often run without a window manager).
//
// Button indexes, as the screens count them:
//   alert         cancel button 0 (when there is one), then the other buttons 1, 2, …,
//                 then the destructive button (red, when there is one)
//   action sheet  destructive button 0 (red, when there is one), then the other
//                 buttons, then the cancel button last
// Keyboard: Return presses the default button (an alert's last other button, else
// its cancel button; a sheet's cancel button: never a destructive one), Escape the
// cancel button. Several alerts stack; the newest is in front and takes every key
// typed into its window while it is shown.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;

struct AlertSpec {
  QString title;
  QString message;
  QString cancelButton;
  QStringList otherButtons;
  QString destructiveButton;                  // red; never pressed by Return
  std::function<void(int buttonIndex)> onButton;  // the delegate; may be empty
};

class AlertView : public QWidget {
  Q_OBJECT
 public:
  bool isActionSheet() const { return _sheet; }
  QString title() const { return _spec.title; }
  QString message() const { return _spec.message; }
  // Button titles in index order.
  QStringList buttonTitles() const { return _titles; }
  int cancelButtonIndex() const { return _cancelIndex; }
  int defaultButtonIndex() const;
  QAbstractButton* button(int index) const;

  // What a tap does: closes the alert, then tells the delegate.
  void pressButton(int index);
  // By title; false when no button has it.
  bool pressButton(const QString& title);

  // The alerts shown in `window` (any widget of it), newest last.
  static QList<AlertView*> shownIn(const QWidget* window);
  static AlertView* frontmostIn(const QWidget* window);

 signals:
  void dismissed(int buttonIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend AlertView* showAlert(QWidget*, AlertSpec);
  friend AlertView* showActionSheet(QWidget*, AlertSpec);
  AlertView(QWidget* host, AlertSpec spec, bool sheet);
  void build();
  void layoutPanel();
  void presentInHost();

  AlertSpec _spec;
  bool _sheet;
  QStringList _titles;
  int _cancelIndex = -1;
  int _destructiveIndex = -1;
  QWidget* _panel = nullptr;
  QList<QAbstractButton*> _buttons;
  bool _closing = false;
};

// Shows an alert over the window of `over` (texts as given: localise them first).
AlertView* showAlert(QWidget* over, AlertSpec spec);
// Shows an action sheet sliding up from the bottom of the window of `over`.
AlertView* showActionSheet(QWidget* over, AlertSpec spec);
