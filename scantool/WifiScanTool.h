// The TCP transport of the Wi-Fi adapters: one stream pair, polled from the scan thread.
#pragma once

#include <functional>
#include <string>

#include "scantool/AwaitedCommand.h"
#include "scantool/ScanTool.h"

class WifiScanTool : public ScanTool {
 public:
  ~WifiScanTool() override;

  void setHost(const std::string& host) { _host = host; }
  const std::string& host() const { return _host; }
  void setPort(int port) { _port = port; }
  int port() const { return _port; }
  bool isWifiScanTool() const override { return true; }
  // Where open() gets its streams; without a maker, a TCP pair to host and port.
  // (A serial line is set here: scantool/ScanToolConnection.h.)
  using StreamPairMaker = std::function<StreamPair()>;
  void setStreamPairMaker(StreamPairMaker maker) { _streamPairMaker = std::move(maker); }
  // A serial line carries every byte at its baud rate, so drivers send fewer where they can.
  void setSerialLine(bool serial) { _serialLine = serial; }
  bool isSerialLine() const { return _serialLine; }

  void open() override;
  void close() override;
  void getResponse() override;
  void sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) override;
  void waitForReply(std::chrono::milliseconds limit) override;
  // The input stream's events: logged, errors and the end reported, bytes handed to the driver.
  void streamHandleEvent(Stream* stream, int event) override;

  // Looks the host up and makes a connected pair; both none when the host cannot be made.
  static void getIOStreamsToHostNamedPort(const std::string& host, int port, std::shared_ptr<InputStream>* inputStream,
                                          std::shared_ptr<OutputStream>* outputStream);

 protected:
  explicit WifiScanTool(int deviceType) : ScanTool(deviceType) {}

  // The stream pair of a new connection to the host and port.
  virtual StreamPair makeStreams();
  // Sends the first command of an initialisation now, or at the first poll that
  // finds the connection up.
  void sendFirstCommandWhenOpen(const ScanToolCommandPtr& command);
  // The adapter finished its reply to the awaited request.
  // Returns the request that the reply answers (none when nothing was awaited).
  ScanToolCommandPtr replyArrived() { return _awaited.take(); }
  // A request whose reply is overdue has been given up: drop what is held of it.
  virtual void discardPartialReply() {}
  // The adapter sent bytes: the driver reads them as its state asks.
  virtual void readAvailableBytes() = 0;

  std::string _host;
  int _port = 0;
  std::shared_ptr<InputStream> _inputStream;
  std::shared_ptr<OutputStream> _outputStream;

 private:
  // An adapter that stops answering must not stall the scan: after the time limit
  // the request counts as unanswered and polling moves on.
  void giveUpOnSlowReply();
  // A connection the adapter dropped, or that failed, is reported once.
  void reportStreamEnd();
  // Hands the stream what it takes of the command being sent; the rest waits for space.
  void writeUnsentBytes();

  StreamPairMaker _streamPairMaker;
  bool _serialLine = false;
  bool _reportedStreamEnd = false;
  ScanToolCommandPtr _firstCommand;  // waiting for the connection
  AwaitedCommand _awaited;           // the polled request whose reply is due
  Bytes _unsentBytes;                // of the command being sent
  ScanToolCommandPtr _sending;       // the polled request whose bytes are not all out yet
};
