#include "app/ScanToolSettings.h"

#include "app/SettingsManager.h"

ScanToolConnection scanToolConnectionFromSettings() {
  SettingsManager& settings = SettingsManager::defaultManager();
  ScanToolConnection connection;
  connection.host = settings.scanToolIPAddress().value_or("");
  connection.port = static_cast<int>(settings.scanToolPortNumber());
  connection.serialDevice = settings.scanToolSerialDevice().value_or("");
  connection.baudRate = settings.scanToolBaudRate();
  if (settings.scanToolConnection() == kScanToolConnectionSerial) connection.kind = ScanToolConnection::Kind::Serial;
  return connection;
}
