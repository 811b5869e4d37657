// The busy spinner: grey or white (20 points), or white large (37 points).
#pragma once

#include <QWidget>

class QTimer;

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
