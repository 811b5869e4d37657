// Byte streams to an adapter: a connected input and output pair.
// Status and event codes follow the values the drivers name in their log lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/PlatformError.h"

enum StreamStatus : int {
  kStreamStatusNotOpen = 0,
  kStreamStatusOpening = 1,
  kStreamStatusOpen = 2,
  kStreamStatusReading = 3,
  kStreamStatusWriting = 4,
  kStreamStatusAtEnd = 5,
  kStreamStatusClosed = 6,
  kStreamStatusError = 7,
};

enum StreamEvent : int {
  NSStreamEventNone = 0,
  NSStreamEventOpenCompleted = 1,
  NSStreamEventHasBytesAvailable = 2,
  NSStreamEventHasSpaceAvailable = 4,
  NSStreamEventErrorOccurred = 8,
  NSStreamEventEndEncountered = 16,
};

class Stream {
 public:
  virtual ~Stream() = default;
  virtual void open() = 0;
  virtual void close() = 0;
  virtual StreamStatus status() = 0;
  virtual std::optional<PlatformError> error() const = 0;
};

class InputStream : public Stream {
 public:
  virtual bool hasBytesAvailable() = 0;
  // Bytes read, 0 at the end of the stream, negative on failure or when nothing is waiting.
  virtual ssize_t read(std::uint8_t* buffer, std::size_t capacity) = 0;
  // Waits up to timeout for bytes (or the stream's end), or until wakeFd (-1: none)
  // becomes readable; true when there are bytes. A stream that cannot wait answers at once.
  virtual bool waitForBytes(std::chrono::milliseconds, int /*wakeFd*/) { return hasBytesAvailable(); }
};

class OutputStream : public Stream {
 public:
  // Bytes written (possibly fewer than asked), negative on failure.
  virtual ssize_t write(const std::uint8_t* bytes, std::size_t length) = 0;
  // A write now would take at least one byte.
  virtual bool hasSpaceAvailable() = 0;
};

struct StreamPair {
  std::shared_ptr<InputStream> input;
  std::shared_ptr<OutputStream> output;
};

// A TCP connection to host:port as a stream pair. Name look-up happens here; the
// connection itself is made without blocking when the streams are opened, and
// status() reports when it is up (open) or failed (error).
StreamPair makeTcpStreamPair(const std::string& host, int port);
