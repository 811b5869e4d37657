// The application's name, version and the maker's details: build settings
// (DRIVANTA_SUPPORT_EMAIL, DRIVANTA_LEGAL_NOTICE and DRIVANTA_WEBSITE_NAME in CMake), so a distributor sets them without code changes.
#pragma once

#include <string>

namespace appinfo {

std::string applicationName();     // "Drivanta"
std::string applicationVersion();  // the project version, "0.1"
std::string supportEmailAddress();
std::string storePageLinkText();   // the share mail's link to the store page
std::string legalNotice();
std::string websiteName();         // as the account success message names it

}  // namespace appinfo
