// Our mail composer (Linux has none built in): recipients and subject to edit, a
// read-only preview of the HTML body, the attachments by name and size, and Send,
// Save and Cancel. Each ends in one result for the delegate.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>

#include "platform/DesktopMail.h"
#include "screens/kit/Screen.h"

class ImageButton;
class Label;
class QLineEdit;
class WebPageView;

class MailComposerViewController : public Screen {
  Q_OBJECT
 public:
  using Delegate =
      std::function<void(MailComposerViewController&, MailComposeResult, const std::optional<PlatformError>&)>;

  explicit MailComposerViewController(MailMessage message);

  // Called once, when the mail is sent, saved or cancelled
  // (AboutViewController::mailComposeControllerDidFinishWithResultError).
  void setDelegate(Delegate delegate) { _delegate = std::move(delegate); }
  // The message as the fields now say.
  MailMessage message() const;

  void send();
  void save();
  void cancel();

  QLineEdit* recipientsField() const { return _recipients; }
  Label* attachmentLabel() const { return _attachment; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void finish(MailComposeResult result, const std::optional<PlatformError>& error);

  MailMessage _message;
  QLineEdit* _recipients;
  QLineEdit* _subject;
  WebPageView* _preview;
  Label* _attachment;
  ImageButton* _saveButton;
  Delegate _delegate;
  bool _sending = false;
  bool _finished = false;
};
