#include "scantool/ScanToolConnection.h"

void connectScanTool(WifiScanTool& tool, const ScanToolConnection& connection) {
  tool.setHost(connection.host);
  tool.setPort(connection.port);
  tool.setSerialLine(connection.kind == ScanToolConnection::Kind::Serial);
  if (connection.kind == ScanToolConnection::Kind::Wifi) {
    tool.setStreamPairMaker(nullptr);
    return;
  }
  tool.setStreamPairMaker([device = connection.serialDevice, rate = connection.baudRate] {
    return makeSerialStreamPair(device, rate);
  });
}
