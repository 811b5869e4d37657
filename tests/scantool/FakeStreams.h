// In-memory streams for transport tests: bytes the test puts in, bytes the tool wrote,
// and an output that takes only so many bytes per write.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "platform/Bytes.h"
#include "platform/Streams.h"

// What both sides share: open and closed.
template <typename Side>
class FakeStream : public Side {
 public:
  void open() override { status_ = kStreamStatusOpen; }
  void close() override { status_ = kStreamStatusClosed; }
  StreamStatus status() override { return status_; }
  std::optional<PlatformError> error() const override { return failure; }

  StreamStatus status_ = kStreamStatusNotOpen;
  std::optional<PlatformError> failure;  // what error() says once status_ is an error
};

class FakeInputStream : public FakeStream<InputStream> {
 public:
  bool hasBytesAvailable() override { return status_ == kStreamStatusOpen && !waiting.empty(); }
  ssize_t read(std::uint8_t* buffer, std::size_t capacity) override {
    if (waiting.empty()) return -1;
    std::size_t n = std::min(capacity, waiting.size());
    std::copy_n(waiting.begin(), n, buffer);
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<long>(n));
    return static_cast<ssize_t>(n);
  }

  std::deque<std::uint8_t> waiting;
};

class FakeOutputStream : public FakeStream<OutputStream> {
 public:
  bool hasSpaceAvailable() override { return status_ == kStreamStatusOpen && bytesPerWrite > 0; }
  ssize_t write(const std::uint8_t* bytes, std::size_t length) override {
    if (status_ != kStreamStatusOpen) return -1;
    std::size_t n = std::min(length, bytesPerWrite);
    written.insert(written.end(), bytes, bytes + n);
    return static_cast<ssize_t>(n);
  }

  Bytes written;
  std::size_t bytesPerWrite = 4096;  // 0: the stream is full
};
