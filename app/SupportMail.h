// The two e-mails of the about screen: the support query (machine details and the
// diagnostic log) and the recommendation to a friend.
#pragma once

#include <optional>

#include "platform/Bytes.h"
#include "platform/DeviceInfo.h"
#include "platform/MimeMessage.h"

// The log's bytes attach as "DrivantaLog.log" (text/plain); none leaves it out.
MailMessage supportMail(const DeviceInfo& device, const OptionalBytes& logFile);
// The store page's address comes from the caller (the build's rating page).
MailMessage shareMail(const std::string& storePageURL);

// The log file of the documents folder, when there is one.
OptionalBytes currentLogFile();

// Text for an HTML page or attribute: &, <, > and " as entities.
std::string htmlEscaped(const std::string& text);
