#include "platform/Localization.h"

#include <mutex>

namespace {
std::mutex g_tableLock;
LocalizationTable g_table;
}  // namespace

std::string localizedString(const std::string& key) {
  LocalizationTable table;
  {
    std::lock_guard<std::mutex> hold(g_tableLock);
    table = g_table;
  }
  return table ? table(key) : key;
}

void setLocalizationTable(LocalizationTable table) {
  std::lock_guard<std::mutex> hold(g_tableLock);
  g_table = std::move(table);
}
