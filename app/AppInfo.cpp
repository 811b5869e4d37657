#include "app/AppInfo.h"

namespace appinfo {

std::string applicationName() { return "Drivanta"; }
std::string applicationVersion() { return DRIVANTA_VERSION; }
std::string supportEmailAddress() { return DRIVANTA_SUPPORT_EMAIL; }
std::string storePageLinkText() { return "Drivanta"; }
std::string legalNotice() { return DRIVANTA_LEGAL_NOTICE; }
std::string websiteName() { return DRIVANTA_WEBSITE_NAME; }

}  // namespace appinfo
