// The help page "gpHelp.html" from the resources, shown modally; links and
// pictures resolve beside it. Reloaded every time it appears.
#pragma once

#include "screens/kit/Screen.h"

class WebPageView;

class HelpViewController : public Screen {
  Q_OBJECT
 public:
  HelpViewController();
  void exitHelpView();
  WebPageView* webView() const { return _webView; }

  void viewDidAppear(bool animated) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  WebPageView* _webView;
};
