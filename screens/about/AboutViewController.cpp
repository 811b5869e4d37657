#include "screens/about/AboutViewController.h"

#include <QLabel>

#include "app/Alerts.h"
#include "app/AppInfo.h"
#include "platform/Localization.h"
#include "app/SupportMail.h"
#include "platform/DeviceInfo.h"
#include "platform/qt/DesktopLinks.h"
#include "platform/qt/Translations.h"
#include "screens/about/HelpViewController.h"
#include "screens/about/MailComposerViewController.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"

namespace {
constexpr int kButtonHeight = 54;
constexpr int kButtonGap = 10;
}  // namespace

AboutViewController::AboutViewController()
    : _logoImageView(new QLabel(this)),
      _appNameLabel(new Label(QString("%1 v%2").arg(QString::fromStdString(appinfo::applicationName()),
                                                   QString::fromStdString(appinfo::applicationVersion())),
                              boldSystemFont(22), unitColor(0.2, 0.2, 0.2), this)),
      _appCopyrightLabel(new Label(localized(appinfo::legalNotice().c_str()), systemFont(12), unitColor(0.3, 0.3, 0.3),
                                   this)),
      _poweredByImageView(new QLabel(this)),
      _emailSupportButton(makeButton("Email Support", "SettingsAccount.png", &AboutViewController::emailSupport)),
      _shareAppButton(makeButton("Tell a Friend", "SettingsAbout.png", &AboutViewController::shareApp)),
      _rateAppButton(makeButton("Rate Drivanta", "QuickScanIcon.png", &AboutViewController::rateApp)),
      _helpButton(makeButton("Help", "SettingsScanner.png", &AboutViewController::showHelp)) {
  setTitle(localized("About"));
  _logoImageView->setPixmap(imageNamed("logo.png"));
  _logoImageView->setScaledContents(true);
  _appNameLabel->setAlignment(Qt::AlignCenter);
  _appNameLabel->setShadow(QColor(255, 255, 255, 153), QPointF(0, 1));
  _appCopyrightLabel->setAlignment(Qt::AlignCenter);
  _appCopyrightLabel->setWordWrap(true);
}

ImageButton* AboutViewController::makeButton(const char* title, const char* imageName,
                                             void (AboutViewController::*action)()) {
  auto* button = new ImageButton(this);
  button->setBackgroundImage(ImageButton::State::Normal, "custombuttonnormal.png");
  button->setBackgroundImage(ImageButton::State::Highlighted, "custombuttonpressed.png");
  button->setBackgroundCaps(12, 12);
  button->setImage(ImageButton::State::Normal, QString::fromLatin1(imageName));
  button->setImageRect(QRectF(14, 11, 32, 32));
  button->setTitleRect(QRectF(56, 0, 230, kButtonHeight));
  button->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  button->setText(localized(title));
  button->setFont(boldSystemFont(18));
  button->setTitleColor(ImageButton::State::Normal, unitColor(0.2, 0.2, 0.2));
  button->setTitleColor(ImageButton::State::Highlighted, Qt::white);
  button->setTitleShadowColor(ImageButton::State::Normal, Qt::white);
  button->setTitleShadowOffset(QPointF(0, 1));
  button->setAccessibleName(localized(title));
  connect(button, &QAbstractButton::clicked, this, action);
  return button;
}

void AboutViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  int width = this->width();
  QSizeF logo = imageSizeInPoints(_logoImageView->pixmap());
  int logoHeight = std::min(64, static_cast<int>(logo.height()));
  int logoWidth = logo.height() > 0 ? static_cast<int>(logo.width() * logoHeight / logo.height()) : 0;
  _logoImageView->setGeometry((width - logoWidth) / 2, 14, logoWidth, logoHeight);
  _appNameLabel->setGeometry(10, 84, width - 20, 30);
  _appCopyrightLabel->setGeometry(20, 114, width - 40, 34);
  _poweredByImageView->setGeometry((width - 100) / 2, height() - 40, 100, 30);
  int top = 160;
  for (auto* button : {_emailSupportButton, _shareAppButton, _rateAppButton, _helpButton}) {
    button->setGeometry(10, top, width - 20, kButtonHeight);
    button->setTitleRect(QRectF(56, 0, width - 20 - 66, kButtonHeight));
    top += kButtonHeight + kButtonGap;
  }
}

void AboutViewController::emailSupport() {
  if (!DesktopMail::canSendMail()) {
    Alerts::showErrorMessage(localizedString(
        "iPhone cannot send mail or no account is configured, please configure an email account try again later."));
    return;
  }
  presentComposer(supportMail(DeviceInfo::current(), currentLogFile()));
}

void AboutViewController::shareApp() {
  if (!DesktopMail::canSendMail()) {
    Alerts::showErrorMessage(localizedString("iPhone cannot send mail, please try again later."));
    return;
  }
  presentComposer(shareMail(ratingPageURL().toString().toStdString()));
}

void AboutViewController::presentComposer(const MailMessage& message) {
  if (!navigationController()) {
    Alerts::showErrorMessage(localizedString("iPhone could not open mail composer"));
    return;
  }
  auto* composer = new MailComposerViewController(message);
  composer->setDelegate([this](MailComposerViewController& screen, MailComposeResult result,
                               const std::optional<PlatformError>& error) {
    mailComposeControllerDidFinishWithResultError(screen, result, error);
  });
  _composer = composer;
  navigationController()->presentModalScreen(composer, true);
}

void AboutViewController::mailComposeControllerDidFinishWithResultError(MailComposerViewController& composer,
                                                                      MailComposeResult result,
                                                                      const std::optional<PlatformError>& error) {
  if (composer.navigationController()) composer.navigationController()->dismissModal(true);
  if (error) {
    Alerts::showNSErrorAlert(*error);
    return;
  }
  switch (result) {
    case MailComposeResult::Saved:
      Alerts::showInfoMessage(localizedString("Your message has been saved and can be sent from the Mail app at any time"));
      break;
    case MailComposeResult::Sent:
      Alerts::showSuccessMessage(localizedString("Your email was sent successfully."));
      break;
    case MailComposeResult::Failed:
      Alerts::showErrorMessage(localizedString("Error sending mail, please try again later."));
      break;
    case MailComposeResult::Cancelled:
      break;
  }
}

void AboutViewController::rateApp() { openRatingPage(); }

void AboutViewController::showHelp() {
  if (navigationController()) navigationController()->presentModalScreen(new HelpViewController, true);
}
