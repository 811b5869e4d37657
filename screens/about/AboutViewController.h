// The about screen: name, version and legal line, and the support mail, the
// recommendation mail, the rating page and the help page.
#pragma once

#include <QPointer>
#include <optional>

#include "platform/DesktopMail.h"
#include "screens/about/MailComposerViewController.h"
#include "screens/kit/Screen.h"

class ImageButton;
class Label;
class QLabel;

class AboutViewController : public Screen {
  Q_OBJECT
 public:
  AboutViewController();

  void emailSupport();
  void shareApp();
  void rateApp();
  void showHelp();
  void mailComposeControllerDidFinishWithResultError(MailComposerViewController& composer, MailComposeResult result,
                                                     const std::optional<PlatformError>& error);

  Label* appNameLabel() const { return _appNameLabel; }
  Label* appCopyrightLabel() const { return _appCopyrightLabel; }
  ImageButton* emailSupportButton() const { return _emailSupportButton; }
  ImageButton* shareAppButton() const { return _shareAppButton; }
  ImageButton* rateAppButton() const { return _rateAppButton; }
  ImageButton* helpButton() const { return _helpButton; }
  // The composer shown at the moment, if any.
  MailComposerViewController* composer() const { return _composer; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageButton* makeButton(const char* title, const char* imageName, void (AboutViewController::*action)());
  void presentComposer(const MailMessage& message);

  QLabel* _logoImageView;
  Label* _appNameLabel;
  Label* _appCopyrightLabel;
  QLabel* _poweredByImageView;  // shows no image
  ImageButton* _emailSupportButton;
  ImageButton* _shareAppButton;
  ImageButton* _rateAppButton;
  ImageButton* _helpButton;
  QPointer<MailComposerViewController> _composer;
};
