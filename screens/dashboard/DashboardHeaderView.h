// The dashboard's header (320 x 100): four 80-point buttons (check engine, fuel economy,
// battery, an idle fourth) and the one-line connection status below them.
#pragma once

#include <QWidget>

class ImageButton;
class Label;

class DashboardHeaderViewDelegate {
 public:
  virtual ~DashboardHeaderViewDelegate() = default;
  virtual void resetInstantMPG() {}
  virtual void showTroubleCodeDisplay() {}
};

class DashboardHeaderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 100;

  explicit DashboardHeaderView(QWidget* parent = nullptr);

  void setParentDelegate(DashboardHeaderViewDelegate* delegate) { _parentDelegate = delegate; }
  void setConnected(bool connected);
  bool connected() const { return _connected; }
  void setCheckEngineActive(bool active);
  bool checkEngineActive() const { return _checkEngineActive; }
  void setMpg(double mpg);
  // The number at the start of the fuel-economy title.
  double mpg() const;
  void setBatteryLabelText(const QString& text);
  QString batteryLabelText() const;
  void showConnectionFailure();

  QString statusText() const;
  ImageButton* checkEngineButton() const { return _button1; }
  ImageButton* fuelEconomyButton() const { return _button2; }

  QSize sizeHint() const override { return {320, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showTroubleCodes();
  void resetMPG();

  ImageButton* _button1;
  ImageButton* _button2;
  ImageButton* _button3;
  ImageButton* _button4;
  Label* _connStatusLabel;
  bool _connected = false;
  bool _checkEngineActive = false;
  DashboardHeaderViewDelegate* _parentDelegate = nullptr;  // not owned
};
