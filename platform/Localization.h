// The localisation hook: every text the application shows passes through it, with
// its English wording as the key. Until a table is installed it gives the key back.
#pragma once

#include <functional>
#include <string>

std::string localizedString(const std::string& key);

// The screens install the real table; an empty one restores the identity.
using LocalizationTable = std::function<std::string(const std::string& key)>;
void setLocalizationTable(LocalizationTable table);
