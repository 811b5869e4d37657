// The shared widgets: their geometry, texts, states and the toolbar's singleton.
#include <gtest/gtest.h>
#include <thread>

#include "screens/kit/Label.h"
#include "screens/kit/Spinner.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/GlobalAppToolbar.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {
struct Parent {
  QWidget view;
  explicit Parent(QSize size = {320, 460}) {
    view.resize(size);
    view.show();
    uitest::pumpEvents();
  }
};
}  // namespace

TEST(ActivityIndicatorHUD, IsCentredOnItsParentWithTheSpinnerAndTheMessageInPlace) {
  Parent parent;
  auto* hud = ActivityIndicatorHUD::activityHUDWithParentView(&parent.view);
  EXPECT_EQ(hud->geometry(), QRect(70, 165, 180, 130));
  EXPECT_EQ(hud->messageLabel()->geometry(), QRect(2, 90, 175, 23));
  EXPECT_EQ(hud->messageLabel()->font().pixelSize(), 19);
  EXPECT_TRUE(hud->messageLabel()->font().bold());
  EXPECT_EQ(hud->activityIndicator()->size(), QSize(37, 37));
  EXPECT_EQ(hud->activityIndicator()->y(), 30);
  EXPECT_EQ(hud->rectColor(), QColor(0, 0, 0, 178));
  EXPECT_EQ(hud->strokeColor().alpha(), 0);
  EXPECT_EQ(hud->strokeWidth(), 1.0);
  EXPECT_EQ(hud->cornerRadius(), 10.0);
  parent.view.resize(480, 300);
  hud->show();
  uitest::pumpEvents();
  EXPECT_EQ(hud->geometry(), QRect(150, 85, 180, 130)) << "stays centred on a resized parent";
}

TEST(ActivityIndicatorHUD, ShowTwiceThenHideOnceLeavesItHidden) {
  Parent parent;
  ActivityIndicatorHUD hud(&parent.view);
  hud.messageLabel()->setText("Creating Account");
  hud.show();
  hud.show();
  EXPECT_TRUE(hud.isShownInParent());
  EXPECT_TRUE(hud.isVisible());
  EXPECT_TRUE(hud.activityIndicator()->isAnimating());
  hud.hide();
  EXPECT_FALSE(hud.isShownInParent());
  EXPECT_FALSE(hud.isVisible());
}

TEST(ActivityIndicatorHUD, HideWithoutShowRemovesNothing) {
  Parent parent;
  ActivityIndicatorHUD hud(&parent.view);
  hud.hide();
  EXPECT_FALSE(hud.isShownInParent());
  EXPECT_FALSE(hud.isVisible());
}

TEST(ActivityIndicatorHUD, ACornerRadiusTooLargeIsClampedToHalfTheHeightWhenDrawn) {
  Parent parent;
  ActivityIndicatorHUD hud(&parent.view);
  hud.setCornerRadius(100);
  hud.show();
  QImage image = uitest::grab(&hud);
  EXPECT_EQ(hud.cornerRadius(), 65.0);
  // The rounded ends leave the corners clear and fill the middle.
  EXPECT_EQ(uitest::pixelAt(image, 2, 2).alpha(), 0);
  EXPECT_GT(uitest::pixelAt(image, 90, 65).alpha(), 150);
}

TEST(MyCarsSectionHeaderView, TitleStartsAsMyCarsInBoldDarkGreyWithAWhiteShadow) {
  MyCarsSectionHeaderView header;
  EXPECT_EQ(header.size(), QSize(320, 40));
  Label* title = header.sectionTitleLabel();
  EXPECT_EQ(title->text(), "My Cars");
  EXPECT_EQ(title->geometry(), QRect(20, 10, 300, 36));
  EXPECT_EQ(title->font().pixelSize(), 18);
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(title->textColor(), QColor(51, 51, 51));
  EXPECT_TRUE(title->alignment() & Qt::AlignLeft);
}

TEST(LoadingCell, IsSeventyFivePointsWithASpinningIndicatorAndLoadingText) {
  LoadingCell cell;
  EXPECT_EQ(cell.size(), QSize(320, 75));
  EXPECT_EQ(cell.loadingLabel()->text(), "Loading...");
  EXPECT_EQ(cell.loadingLabel()->geometry(), QRect(100, 22, 160, 30));
  EXPECT_EQ(cell.loadingLabel()->font().pixelSize(), 14);
  EXPECT_TRUE(cell.activityIndicator()->isAnimating());
  EXPECT_EQ(cell.activityIndicator()->spinnerStyle(), Spinner::Style::Gray);
  EXPECT_EQ(cell.activityIndicator()->x(), 35);
  EXPECT_EQ(cell.activityIndicator()->geometry().center().y(), 37);
  EXPECT_EQ(cell.selectionStyle(), SelectionStyle::None);
  cell.setHighlighted(true);
  EXPECT_FALSE(cell.isHighlighted());
}

TEST(ShortTextEntryCell, CaptionAndFieldSitSideBySide) {
  ShortTextEntryCell cell("IPAddressCell");
  cell.resize(320, 44);
  EXPECT_EQ(cell.reuseIdentifier(), "IPAddressCell");
  EXPECT_EQ(cell.textLabel()->geometry(), QRect(20, 2, 95, 40));
  EXPECT_EQ(cell.textLabel()->font().pixelSize(), 13);
  EXPECT_TRUE(cell.textLabel()->font().bold());
  EXPECT_EQ(cell.textField()->geometry(), QRect(117, 2, 196, 44));
  EXPECT_EQ(cell.textField()->font().pixelSize(), 20);
  EXPECT_TRUE(cell.textField()->isClearButtonEnabled());
  EXPECT_EQ(cell.textField()->palette().color(QPalette::Text), QColor(35, 60, 128, 204));
}

TEST(GlobalAppToolbar, SharedToolbarIsOneViewAlongTheBottom) {
  QWidget* first = GlobalAppToolbar::sharedToolbar();
  QWidget* second = GlobalAppToolbar::sharedToolbar();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->geometry(), QRect(0, 436, 320, 44));
}

TEST(GlobalAppToolbar, RemovingItFromTheViewThatHeldItKeepsIt) {
  QWidget* toolbar = GlobalAppToolbar::sharedToolbar();
  {
    QWidget holder;
    toolbar->setParent(&holder);
    toolbar->setParent(nullptr);  // what the dashboard does each time it appears
  }
  EXPECT_EQ(GlobalAppToolbar::sharedToolbar(), toolbar);
}

TEST(GlobalAppToolbar, TheLogoReachesAboveTheBarInTheViewThatHoldsIt) {
  QWidget* toolbar = GlobalAppToolbar::sharedToolbar();
  QWidget holder;
  holder.resize(320, 480);
  toolbar->setParent(&holder);
  toolbar->show();
  holder.show();
  uitest::pumpEvents();
  QImage image = uitest::grab(&holder);
  toolbar->setParent(nullptr);
  // 5 points above the bar, in the middle: the logo's ring, not the holder's background.
  EXPECT_NE(uitest::pixelAt(image, 160, 436 - 5), uitest::pixelAt(image, 20, 436 - 5));
}
