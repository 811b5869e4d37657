// The controls: number pads accept digits only, switches and segments report
// their changes, spinners hide when stopped, images keep their sizes.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/ImageLayer.h"
#include "screens/kit/Images.h"
#include "screens/kit/SegmentedControl.h"
#include "screens/kit/Spinner.h"
#include "screens/kit/TextField.h"
#include "screens/kit/ToggleSwitch.h"
#include "tests/support/ui/UiTestSupport.h"

TEST(TextField, NumberPadTakesDigitsOnlyAndOtherKeyboardsTakeAnything) {
  TextField port;
  port.setKeyboard(TextField::Keyboard::NumberPad);
  QTest::keyClicks(&port, "35a0.0-0");
  EXPECT_EQ(port.text(), "35000");
  TextField address;
  address.setKeyboard(TextField::Keyboard::NumbersAndPunctuation);
  QTest::keyClicks(&address, "192.168.0.10");
  EXPECT_EQ(address.text(), "192.168.0.10");
}

TEST(TextField, ReturnIsReportedEvenWhenEmptyAndSecureEntryHidesTheText) {
  TextField field;
  QSignalSpy returned(&field, &QLineEdit::returnPressed);
  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(returned.count(), 1);
  field.setSecureTextEntry(true);
  EXPECT_EQ(field.echoMode(), QLineEdit::Password);
}

// A text longer than its field, typed and left: the field shows its start again
// ("Weekend coupé", not "eekend coupé").
TEST(TextField, AfterEditingALongTextShowsItsStartAgain) {
  QWidget window;
  window.resize(200, 100);
  auto* typed = new TextField(&window);
  auto* wide = new TextField(&window);
  auto* other = new TextField(&window);
  typed->setGeometry(0, 0, 60, 30);
  wide->setGeometry(0, 40, 200, 30);
  other->setGeometry(100, 0, 60, 30);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  typed->setFocus();
  QTest::keyClicks(typed, "Weekend coupe");
  other->setFocus();
  uitest::pumpEvents();
  wide->setText("Weekend coupe");
  // The narrow field's visible part is the start of what the wide one shows.
  EXPECT_EQ(typed->grab().toImage().copy(0, 0, 50, 30), wide->grab().toImage().copy(0, 0, 50, 30));
}

// The pointer over a button lightens it, only where the button is drawn; it goes back on leaving.
TEST(ImageButton, ThePointerOverItLightensIt) {
  QWidget window;
  window.resize(200, 100);
  auto* button = new ImageButton(&window);
  button->setBackgroundImage(ImageButton::State::Normal, QStringLiteral("SyncButtonLarge"));
  button->setGeometry(20, 20, 160, 44);
  window.show();
  uitest::pumpEvents();
  const QImage away = button->grab().toImage();
  QTest::mouseMove(window.windowHandle(), QPoint(100, 42));
  ASSERT_TRUE(uitest::waitUntil([&] { return button->underMouse(); }));
  const QImage over = button->grab().toImage();
  EXPECT_NE(over, away);
  const QPoint middle(over.width() / 2, over.height() / 2);
  EXPECT_GT(qGray(over.pixel(middle)), qGray(away.pixel(middle)));
  QTest::mouseMove(window.windowHandle(), QPoint(5, 95));
  ASSERT_TRUE(uitest::waitUntil([&] { return !button->underMouse(); }));
  EXPECT_EQ(button->grab().toImage(), away);
}

TEST(ToggleSwitch, ClickingTurnsItOnAndReportsIt) {
  ToggleSwitch toggle;
  toggle.show();
  QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
  EXPECT_EQ(toggle.size(), QSize(94, 35));
  EXPECT_FALSE(toggle.isOn());
  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_TRUE(toggle.isOn());
  ASSERT_EQ(toggled.count(), 1);
  EXPECT_TRUE(toggled.at(0).at(0).toBool());
}

TEST(SegmentedControl, PickingASegmentReportsItsIndex) {
  SegmentedControl control({"Current", "Pending"});
  control.resize(200, 30);
  control.show();
  QSignalSpy changed(&control, &SegmentedControl::valueChanged);
  ASSERT_TRUE(uitest::clickButton(&control, "Pending"));
  EXPECT_EQ(control.selectedSegment(), 1);
  control.setSelectedSegment(0);
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(1).at(0).toInt(), 0);
}

TEST(Spinner, SizesByStyleAndHidesWhenStopped) {
  Spinner large(Spinner::Style::WhiteLarge);
  Spinner small(Spinner::Style::Gray);
  EXPECT_EQ(large.size(), QSize(37, 37));
  EXPECT_EQ(small.size(), QSize(20, 20));
  QWidget parent;
  auto* spinner = new Spinner(Spinner::Style::Gray, &parent);
  parent.show();
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isVisible());
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isVisible());
}

TEST(Images, AnSvgSourceGivesItsSizeInPointsAtTheDisplaysScale) {
  QPixmap logo = imageNamed("logo.png");
  EXPECT_EQ(imageSizeInPoints(logo), QSizeF(50, 50));
  EXPECT_EQ(logo.devicePixelRatio(), qApp->devicePixelRatio());
  EXPECT_EQ(logo.width(), qRound(50 * qApp->devicePixelRatio()));
}

TEST(Images, AMissingImageLogsOneErrorAndGivesAnEmptyImageOfTheNamedSize) {
  QStringList errors;
  int token = diagnosticlog::addObserver([&errors](const std::string& line) {
    if (line.find("[ERROR]") != std::string::npos) errors << QString::fromStdString(line);
  });
  QPixmap missing = imageNamed("NoSuchImage40x20.png");
  QPixmap again = imageNamed("NoSuchImage40x20.png");
  diagnosticlog::removeObserver(token);
  EXPECT_EQ(imageSizeInPoints(missing), QSizeF(40, 20));
  EXPECT_EQ(missing.toImage().pixelColor(5, 5).alpha(), 0);
  EXPECT_EQ(imageSizeInPoints(again), QSizeF(40, 20));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("NoSuchImage40x20.png"));
  EXPECT_FALSE(imageExists("NoSuchImage40x20.png"));
}

TEST(ImageLayer, GlidesToItsTarget) {
  QWidget parent;
  parent.resize(320, 130);
  auto* needle = new ImageLayer("logo.png", &parent);
  needle->setGeometry(85, 25, 10, 25);
  parent.show();
  needle->glideTo({150, 25});
  EXPECT_EQ(needle->targetPosition(), QPointF(150, 25));
  EXPECT_EQ(needle->pos(), QPoint(150, 25)) << "at once while animations are off";
}
