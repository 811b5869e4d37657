// The accessory transport: one channel to the adapter, its streams attached to the
// scan thread's event loop, and the driver working in the stream events.
//
// runScanThreadEventLoop runs those events until the channel is closed: by the
// scan being cancelled, the accessory going away, or an adapter that has not
// finished initialising within the initialisation time (the scan loop then reports
// the time-out).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/accessory/Accessory.h"
#include "platform/accessory/AccessorySession.h"
#include "scantool/ScanTool.h"

class EAScanTool : public ScanTool, public StreamDelegate, public AccessoryDelegate {
 public:
  ~EAScanTool() override;

  const AccessoryPtr& accessory() const { return _accessory; }
  const std::string& protocolString() const { return _protocolString; }
  bool isEAScanTool() const override { return true; }
  // Bytes written to the cache and not yet taken by the channel.
  std::size_t cachedWriteLength() const { return _cachedWriteData ? _cachedWriteData->size() : 0; }

  void open() override;
  void close() override;
  bool openSession();
  void closeSession();
  void getResponse() override;
  void sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) override;
  void writeCachedData();
  void streamHandleEvent(Stream* stream, int event) override;
  void runScanThreadEventLoop() override;
  // Main thread.
  void accessoryDidDisconnect(Accessory& accessory) override;

  // The driver reads the bytes that arrived.
  virtual void handleReadData();

 protected:
  EAScanTool(int deviceType, std::string protocolString);

  // The channel's output stream has opened: an adapter that does not speak first is
  // started here.
  virtual void channelDidOpen() {}
  // Called after every turn of the event loop (at least once per scan cycle).
  virtual void eventLoopDidTurn() {}

  AccessoryPtr _accessory;
  std::unique_ptr<AccessorySession> _session;
  std::string _protocolString;
  std::optional<Bytes> _cachedWriteData;

 private:
  void channelEnded(Stream* stream, int event);
  void reportDisconnect();
  bool initialisationOverdue() const;

  std::atomic<bool> _disconnectReported{false};
  std::chrono::steady_clock::time_point _channelOpenedAt;
};
