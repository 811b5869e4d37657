// The controls the screens use, each a small painted widget in canvas points.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QTextBrowser>
#include <QWidget>

class QTimer;
class QVariantAnimation;

// A button drawn from images: a background per state (stretched with caps), an
// optional image, and a title with per-state colours and a shadow.
class ImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Normal, Highlighted, Disabled };

  explicit ImageButton(QWidget* parent = nullptr);

  void setBackgroundImage(State state, const QString& imageName);
  // Caps of the stretchable background (left/right columns, top/bottom rows).
  void setBackgroundCaps(int leftCap, int topCap);
  void setImage(State state, const QString& imageName);
  // Where the image goes; default: centred, or left of the title when both show.
  void setImageRect(const QRectF& rect) { _imageRect = rect; update(); }
  void setTitleColor(State state, const QColor& colour);
  void setTitleShadowColor(State state, const QColor& colour);
  void setTitleShadowOffset(QPointF offset) { _shadowOffset = offset; update(); }
  // Where the title goes; default: the whole button. Titles may hold "\n".
  void setTitleRect(const QRectF& rect) { _titleRect = rect; update(); }
  void setTitleAlignment(Qt::Alignment alignment) { _titleAlignment = alignment; update(); }
  // Off: a pressed button with no highlighted images is not dimmed.
  void setAdjustsImageWhenHighlighted(bool adjusts) { _dimWhenPressed = adjusts; update(); }

  State currentState() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  template <typename T>
  T forState(const QMap<State, T>& values, T fallback) const;

  QMap<State, QPixmap> _backgrounds;
  QMap<State, QPixmap> _images;
  QMap<State, QColor> _titleColours;
  QMap<State, QColor> _shadowColours;
  QPointF _shadowOffset;
  QRectF _imageRect;
  QRectF _titleRect;
  Qt::Alignment _titleAlignment = Qt::AlignCenter;
  int _leftCap = 0;
  int _topCap = 0;
  bool _dimWhenPressed = true;
};

// An on/off switch in a 94×35 area; toggled(bool) on every change by the user.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  bool isOn() const { return isChecked(); }
  void setOn(bool on) { setChecked(on); }
  QSize sizeHint() const override { return {94, 35}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A row of segments, one selected; valueChanged(index) when the user picks one.
class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);
  int selectedSegment() const { return _selected; }
  // Programmatic selection also sends valueChanged, as the toolkit's does.
  void setSelectedSegment(int index);
  int numberOfSegments() const { return static_cast<int>(_titles.size()); }
  QString titleForSegment(int index) const { return _titles.value(index); }
  void setTintColor(const QColor& tint) { _tint = tint; update(); }
  QAbstractButton* segmentButton(int index) const;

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

// The busy spinner: grey or white (20 points), or white large (37 points).
class Spinner : public QWidget {
  Q_OBJECT
 public:
  enum class Style { Gray, White, WhiteLarge };
  explicit Spinner(Style style, QWidget* parent = nullptr);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const;
  // Hidden while stopped (the default).
  void setHidesWhenStopped(bool hides);
  Style spinnerStyle() const { return _style; }
  static int sideForStyle(Style style);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style _style;
  QTimer* _timer;
  int _phase = 0;
  bool _hidesWhenStopped = true;
};

// A one-line text field: placeholder, secure entry, a keyboard type that limits
// what can be typed, a clear button, and Return (returnPressed) even when empty.
class TextField : public QLineEdit {
  Q_OBJECT
 public:
  enum class Keyboard { Default, NumberPad, DecimalPad, NumbersAndPunctuation, EmailAddress, URL };
  explicit TextField(QWidget* parent = nullptr);

  // NumberPad accepts digits only, DecimalPad digits and one decimal point; the
  // others accept any text (they only hint an on-screen keyboard).
  void setKeyboard(Keyboard keyboard);
  Keyboard keyboard() const { return _keyboard; }
  void setSecureTextEntry(bool secure) { setEchoMode(secure ? Password : Normal); }
  bool isSecureTextEntry() const { return echoMode() == Password; }
  void setClearButtonShown(bool shown) { setClearButtonEnabled(shown); }
  void setTextColor(const QColor& colour);

 signals:
  void didBeginEditing();
  void didEndEditing();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  Keyboard _keyboard = Keyboard::Default;
};

// A local HTML page: relative links and images resolve beside the page (or in the
// given base folder).
class WebPageView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit WebPageView(QWidget* parent = nullptr);
  void loadHTML(const QString& html, const QString& baseFolder);
  // False (and an empty page) when the file cannot be read.
  bool loadFile(const QString& path);
};
