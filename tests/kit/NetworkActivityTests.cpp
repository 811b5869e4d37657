// The network activity spinner in the navigation bar follows the counted indicator.
#include <gtest/gtest.h>

#include "platform/ActivityIndicator.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Screen.h"
#include "tests/support/ui/UiTestSupport.h"

TEST(NetworkActivity, TheBarShowsASpinnerWhileARequestRuns) {
  auto* root = new Screen;
  root->setTitle("My Cars");
  NavigationController navigation(root);
  navigation.resize(320, 480);
  navigation.show();
  EXPECT_FALSE(navigation.navigationBar()->isNetworkActivityShown());
  NetworkActivityIndicator::begin();
  ASSERT_TRUE(uitest::waitUntil([&] { return navigation.navigationBar()->isNetworkActivityShown(); }));
  NetworkActivityIndicator::end();
  ASSERT_TRUE(uitest::waitUntil([&] { return !navigation.navigationBar()->isNetworkActivityShown(); }));
}
