// The TCP transport of the Wi-Fi adapters: one stream pair, polled from the scan thread.
#pragma once

#include <string>

#include "scantool/ScanTool.h"

class WifiScanTool : public ScanTool {
 public:
  ~WifiScanTool() override;

  void setHost(const std::string& host) { _host = host; }
  const std::string& host() const { return _host; }
  void setPort(int port) { _port = port; }
  int port() const { return _port; }
  bool isWifiScanTool() const override { return true; }

  void open() override;
  void close() override;
  void getResponse() override;
  void sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) override;

  // Looks the host up and makes a connected pair; both none when the host cannot be made.
  static void getIOStreamsToHostNamedPort(const std::string& host, int port, std::shared_ptr<InputStream>* inputStream,
                                          std::shared_ptr<OutputStream>* outputStream);

 protected:
  explicit WifiScanTool(int deviceType) : ScanTool(deviceType) {}

  std::string _host;
  int _port = 0;
  std::shared_ptr<InputStream> _inputStream;
  std::shared_ptr<OutputStream> _outputStream;

 private:
  bool _reportedStreamEnd = false;
};
