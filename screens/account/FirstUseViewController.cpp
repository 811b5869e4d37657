#include "screens/account/FirstUseViewController.h"

#include <QPainter>
#include <QScrollArea>
#include <QScroller>
#include <QVariantAnimation>

#include "platform/qt/Translations.h"
#include "screens/kit/Animation.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"

namespace {

constexpr int kMargin = 20;
constexpr int kNumberSide = 36;
constexpr int kPictureWidth = 280;

// The step number: white on the orange accent, in a round badge.
class NumberBadge : public QWidget {
 public:
  NumberBadge(const QString& number, QWidget* parent) : QWidget(parent), _number(number) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 96, 12));
    painter.drawEllipse(rect());
    drawing::drawText(painter, rect(), _number, boldSystemFont(20), Qt::white, Qt::AlignCenter);
  }

 private:
  QString _number;
};

}  // namespace

FirstUseViewController::FirstUseViewController() : _scrollView(new QScrollArea(this)) {
  setTitle(localized("Quick Start"));
  setRightBarItem(BarItem::system(BarItem::Kind::Done, [this] { dismiss(); }));
  auto* page = new QWidget;
  page->setFixedSize(kContentWidth, kContentHeight);
  page->setAutoFillBackground(false);
  buildSection(page, 12, "1", "Connect the scanner",
               "Plug the Wi-Fi scanner into your car's diagnostic socket, below the steering wheel, and turn the "
               "ignition on. Then open your network menu and join the scanner's network.",
               92);
  _section1ImageWiFiSettings = addPicture(page, 152, "QuickStartAdapter.png");
  _section1ImageAdHocSelect = addPicture(page, 282, "QuickStartNetwork.png");
  buildSection(page, 420, "2", "Add your car",
               "Back in Drivanta, press Edit on the My Cars list, then Add Car. Give the car a nickname and save it. "
               "Select it to start a scan.",
               92);
  _section2ImageCreateCar = addPicture(page, 552, "QuickStartAddCar.png");
  _scrollView->setWidget(page);
  _scrollView->setFrameShape(QFrame::NoFrame);
  _scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scrollView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  _scrollView->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
  QScroller::grabGesture(_scrollView->viewport(), QScroller::LeftMouseButtonGesture);
}

void FirstUseViewController::buildSection(QWidget* page, int top, const char* number, const char* header,
                                          const char* text, int textHeight) {
  auto* badge = new NumberBadge(QString::fromLatin1(number), page);
  badge->setGeometry(kMargin, top, kNumberSide, kNumberSide);
  badge->setAccessibleName(QString::fromLatin1(number));
  auto* headerLabel = new Label(localized(header), boldSystemFont(18), unitColor(0.2, 0.2, 0.2), page);
  headerLabel->setShadow(QColor(255, 255, 255, 153), QPointF(0, 1));
  headerLabel->setGeometry(kMargin + kNumberSide + 10, top, kContentWidth - 2 * kMargin - kNumberSide - 10,
                           kNumberSide);
  auto* textLabel = new Label(localized(text), systemFont(14), unitColor(0.15, 0.15, 0.15), page);
  textLabel->setWordWrap(true);
  textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  textLabel->setGeometry(kMargin, top + kNumberSide + 8, kContentWidth - 2 * kMargin, textHeight);
}

QLabel* FirstUseViewController::addPicture(QWidget* page, int top, const char* imageName) {
  auto* picture = new QLabel(page);
  QPixmap image = imageNamed(QString::fromLatin1(imageName));
  picture->setPixmap(image);
  QSizeF size = imageSizeInPoints(image);
  picture->setScaledContents(true);
  picture->setGeometry(kMargin, top, kPictureWidth, static_cast<int>(size.height() * kPictureWidth / std::max(1.0, size.width())));
  return picture;
}

void FirstUseViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _scrollView->setGeometry(rect());
}

// The window's background, under a grey veil that fades away once the screen is up
// (the screen below must not show through).
void FirstUseViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawing::drawImage(painter, rect(), "AppBackground.png");
  painter.fillRect(rect(), _background);
}

void FirstUseViewController::viewDidAppear(bool) { fadeBackgroundTo(Qt::transparent, kFadeDurationMs); }

void FirstUseViewController::viewWillDisappear(bool) { fadeBackgroundTo(restingColour(), 0); }

void FirstUseViewController::fadeBackgroundTo(const QColor& colour, int durationMs) {
  if (_fade) _fade->stop();
  if (!animationsEnabled() || durationMs == 0) {
    _background = colour;
    update();
    return;
  }
  _fade = new QVariantAnimation(this);
  _fade->setObjectName("FirstUseAnimation");
  _fade->setDuration(durationMs);
  _fade->setStartValue(_background);
  _fade->setEndValue(colour);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _background = value.value<QColor>();
    update();
  });
  connect(_fade, &QObject::destroyed, this, [this] { _fade = nullptr; });
  _fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FirstUseViewController::dismiss() {
  if (navigationController()) navigationController()->dismissModal(true);
}
