// The byte streams of one accessory channel: both ends of a connected local socket
// seen as an input and an output stream that a thread's StreamEventLoop drives.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/Streams.h"
#include "platform/accessory/StreamEventLoop.h"

// One end of a channel's socket, shared by its two streams; closed when both are.
class ChannelSocket {
 public:
  explicit ChannelSocket(int fd) : _fd(fd) {}
  ~ChannelSocket();
  ChannelSocket(const ChannelSocket&) = delete;
  ChannelSocket& operator=(const ChannelSocket&) = delete;

  int fd() const { return _fd; }
  // Ends the channel in both directions (the accessory went away); any thread.
  void shutdown();
  void closeSide();

 private:
  std::mutex _lock;  // shutdown() may come from another thread than the one closing
  int _fd;
  int _openSides = 2;
};

class AccessoryInputStream : public InputStream, public ScheduledStream {
 public:
  explicit AccessoryInputStream(std::shared_ptr<ChannelSocket> socket) : _socket(std::move(socket)) {}
  ~AccessoryInputStream() override;

  void open() override;
  void close() override;
  StreamStatus status() override { return _status; }
  std::optional<PlatformError> error() const override { return _error; }
  bool hasBytesAvailable() override;
  ssize_t read(std::uint8_t* buffer, std::size_t capacity) override;

 protected:
  Stream& stream() override { return *this; }
  int pollDescriptor() const override;
  short pollInterest() const override;
  void descriptorIsReady(short returnedEvents) override;

 private:
  void failWithErrno();

  std::shared_ptr<ChannelSocket> _socket;
  StreamStatus _status = kStreamStatusNotOpen;
  std::optional<PlatformError> _error;
};

class AccessoryOutputStream : public OutputStream, public ScheduledStream {
 public:
  explicit AccessoryOutputStream(std::shared_ptr<ChannelSocket> socket) : _socket(std::move(socket)) {}
  ~AccessoryOutputStream() override;

  void open() override;
  void close() override;
  StreamStatus status() override { return _status; }
  std::optional<PlatformError> error() const override { return _error; }
  // Bytes written, possibly fewer than offered; 0 when the channel is full; -1 on failure.
  ssize_t write(const std::uint8_t* bytes, std::size_t length) override;
  bool hasSpaceAvailable() override;

 protected:
  Stream& stream() override { return *this; }
  int pollDescriptor() const override;
  short pollInterest() const override;
  void descriptorIsReady(short returnedEvents) override;

 private:
  std::shared_ptr<ChannelSocket> _socket;
  StreamStatus _status = kStreamStatusNotOpen;
  std::optional<PlatformError> _error;
  bool _waitingForSpace = false;  // a write did not fit: report when there is room again
};
