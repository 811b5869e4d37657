// Which server the requests go to: a URL given for this process only (drivanta-cli
// --server), else the settings' server URL, else the one built in (a program that never
// ran start-up, which writes it into the settings). The one-off URL lives in memory
// only, so a run that is killed can never leave it in the settings.
#pragma once

#include <string>

#include "platform/Bytes.h"

namespace serveraddress {

// None (or empty) goes back to the settings' URL.
void setOneOffServerURL(const OptionalText& url);
// The one-off URL when there is one, else the settings' server URL, else the built-in one.
std::string configuredServerURL();
// The settings' extra trusted certificate file for the server, when one is set.
OptionalText configuredServerCAFile();

}  // namespace serveraddress
