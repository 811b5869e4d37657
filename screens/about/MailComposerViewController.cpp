#include "screens/about/MailComposerViewController.h"

#include <QLineEdit>
#include <QPainter>

#include "platform/Paths.h"
#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/WebPageView.h"

namespace {

constexpr int kMargin = 10;
constexpr int kCaptionWidth = 64;
constexpr int kFieldHeight = 36;

QString sizeText(std::size_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + " B";
  if (bytes < 1024 * 1024) return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + " KB";
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + " MB";
}

QString attachmentsText(const MailMessage& message) {
  QStringList items;
  for (const auto& attachment : message.attachments) {
    items << QString::fromStdString(attachment.fileName) + " (" + sizeText(attachment.data.size()) + ")";
  }
  return items.isEmpty() ? localized("No attachment") : localized("Attached:") + " " + items.join(", ");
}

QLineEdit* makeField(QWidget* parent, const QString& text, const QString& name) {
  auto* field = new QLineEdit(text, parent);
  field->setFont(systemFont(15));
  field->setAccessibleName(name);
  field->setFrame(false);
  return field;
}

}  // namespace

MailComposerViewController::MailComposerViewController(MailMessage message)
    : _message(std::move(message)),
      _recipients(makeField(this, {}, localized("To"))),
      _subject(makeField(this, QString::fromStdString(_message.subject), localized("Subject"))),
      _preview(new WebPageView(this)),
      _attachment(new Label(attachmentsText(_message), systemFont(12), unitColor(0.3, 0.3, 0.3), this)),
      _saveButton(new ImageButton(this)) {
  setTitle(localized("New Message"));
  setLeftBarItem(BarItem::system(BarItem::Kind::Cancel, [this] { cancel(); }));
  setRightBarItem(BarItem::bordered(localized("Send"), [this] { send(); }));
  QStringList recipients;
  for (const auto& recipient : _message.recipients) recipients << QString::fromStdString(recipient);
  _recipients->setText(recipients.join(", "));
  _recipients->setCursorPosition(0);
  _subject->setCursorPosition(0);  // the start of a long subject, not its end
  _recipients->setPlaceholderText(localized("Recipient"));
  _preview->setReadOnly(true);
  _preview->setAccessibleName(localized("Message"));
  _preview->setHtml(QString::fromStdString(_message.htmlBody));
  _attachment->setAccessibleName(localized("Attachment"));
  _saveButton->setBackgroundImage(ImageButton::State::Normal, "custombuttonnormal.png");
  _saveButton->setBackgroundImage(ImageButton::State::Highlighted, "custombuttonpressed.png");
  _saveButton->setBackgroundCaps(12, 12);
  _saveButton->setText(localized("Save"));
  _saveButton->setFont(boldSystemFont(16));
  _saveButton->setTitleColor(ImageButton::State::Normal, unitColor(0.2, 0.2, 0.2));
  _saveButton->setAccessibleName(localized("Save"));
  connect(_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
}

void MailComposerViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  int width = this->width() - 2 * kMargin;
  _recipients->setGeometry(kMargin + kCaptionWidth, kMargin, width - kCaptionWidth, kFieldHeight);
  _subject->setGeometry(kMargin + kCaptionWidth, kMargin + kFieldHeight + 1, width - kCaptionWidth, kFieldHeight);
  int previewTop = kMargin + 2 * kFieldHeight + 8;
  int bottomArea = 20 + 8 + 44 + kMargin;
  _preview->setGeometry(kMargin, previewTop, width, height() - previewTop - bottomArea);
  _attachment->setGeometry(kMargin, height() - bottomArea + 4, width, 20);
  _saveButton->setGeometry(kMargin, height() - 44 - kMargin, width, 44);
}

void MailComposerViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  QColor caption = unitColor(0.45, 0.45, 0.45);
  drawing::drawText(painter, QRectF(kMargin, kMargin, kCaptionWidth, kFieldHeight), localized("To:"), systemFont(15),
                    caption);
  drawing::drawText(painter, QRectF(kMargin, kMargin + kFieldHeight + 1, kCaptionWidth, kFieldHeight),
                    localized("Subject:"), systemFont(15), caption);
  painter.setPen(unitColor(0.85, 0.85, 0.85));
  for (int y : {kMargin + kFieldHeight, kMargin + 2 * kFieldHeight + 1}) painter.drawLine(kMargin, y, width() - kMargin, y);
}

MailMessage MailComposerViewController::message() const {
  MailMessage message = _message;
  message.recipients.clear();
  for (const auto& recipient : _recipients->text().split(',', Qt::SkipEmptyParts)) {
    QString address = recipient.trimmed();
    if (!address.isEmpty()) message.recipients.push_back(address.toStdString());
  }
  message.subject = _subject->text().toStdString();
  return message;
}

void MailComposerViewController::send() {
  if (_sending || _finished) return;
  _sending = true;
  setRightBarItemEnabled(false);
  QPointer<MailComposerViewController> self(this);
  DesktopMail::send(message(), [self](MailComposeResult result, std::optional<PlatformError> error) {
    if (!self) return;
    self->_sending = false;
    self->finish(result, error);
  });
}

void MailComposerViewController::save() {
  if (_sending || _finished) return;
  auto documents = paths::documentsFolder();
  PlatformError error{0, "NSPOSIXErrorDomain", "No documents folder"};
  if (documents && DesktopMail::saveMessage(message(), *documents, &error)) {
    finish(MailComposeResult::Saved, std::nullopt);
  } else {
    finish(MailComposeResult::Failed, error);
  }
}

void MailComposerViewController::cancel() {
  if (_sending || _finished) return;
  finish(MailComposeResult::Cancelled, std::nullopt);
}

void MailComposerViewController::finish(MailComposeResult result, const std::optional<PlatformError>& error) {
  _finished = true;
  if (_delegate) _delegate(*this, result, error);
}
