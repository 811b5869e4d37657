// The two sides of one connection (a socket, a serial line) as an input and an output
// stream. Each side closes once; the connection closes when both sides have.
//
// A Connection offers open(), closeSide(), status(), error(), hasBytesAvailable(),
// waitForBytes(), read(), write() and hasSpaceAvailable(), each safe to call from either side.
#pragma once

#include <memory>

#include "platform/Streams.h"

namespace streamsides {

template <typename Connection, typename Side>
class ConnectionSide : public Side {
 public:
  explicit ConnectionSide(std::shared_ptr<Connection> connection) : _connection(std::move(connection)) {}
  ~ConnectionSide() override { close(); }
  void open() override { _connection->open(); }
  void close() override {
    if (_closed) return;
    _closed = true;
    _connection->closeSide();
  }
  StreamStatus status() override { return _closed ? kStreamStatusClosed : _connection->status(); }
  std::optional<PlatformError> error() const override { return _connection->error(); }

 protected:
  std::shared_ptr<Connection> _connection;
  bool _closed = false;
};

template <typename Connection>
class ConnectionInputStream : public ConnectionSide<Connection, InputStream> {
 public:
  using ConnectionSide<Connection, InputStream>::ConnectionSide;
  bool hasBytesAvailable() override { return !this->_closed && this->_connection->hasBytesAvailable(); }
  bool waitForBytes(std::chrono::milliseconds timeout, int wakeFd) override {
    return !this->_closed && this->_connection->waitForBytes(timeout, wakeFd);
  }
  ssize_t read(std::uint8_t* buffer, std::size_t capacity) override {
    return this->_closed ? -1 : this->_connection->read(buffer, capacity);
  }
};

template <typename Connection>
class ConnectionOutputStream : public ConnectionSide<Connection, OutputStream> {
 public:
  using ConnectionSide<Connection, OutputStream>::ConnectionSide;
  ssize_t write(const std::uint8_t* bytes, std::size_t length) override {
    return this->_closed ? -1 : this->_connection->write(bytes, length);
  }
  bool hasSpaceAvailable() override { return !this->_closed && this->_connection->hasSpaceAvailable(); }
};

template <typename Connection>
StreamPair streamPairFor(std::shared_ptr<Connection> connection) {
  return {std::make_shared<ConnectionInputStream<Connection>>(connection),
          std::make_shared<ConnectionOutputStream<Connection>>(connection)};
}

}  // namespace streamsides
