#include "scantool/ScanToolConnection.h"

void connectScanTool(WifiScanTool& tool, const ScanToolConnection& connection) {
  tool.setHost(connection.host);
  tool.setPort(connection.port);
  if (connection.kind == ScanToolConnection::Kind::Wifi) {
    tool.setStreamPairMaker(nullptr);
    return;
  }
  tool.setStreamPairMaker([device = connection.serialDevice, rate = connection.baudRate] {
    return makeSerialStreamPair(device, rate);
  });
}
