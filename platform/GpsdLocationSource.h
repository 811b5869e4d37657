// Positions from gpsd on this machine (127.0.0.1 only), read by a thread of its own
// while updates run. Delegate calls arrive on the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Location.h"

class GpsdLocationSource : public LocationSource, public std::enable_shared_from_this<GpsdLocationSource> {
 public:
  // None when no gpsd greets on 127.0.0.1:port within a second.
  static std::shared_ptr<GpsdLocationSource> connect(const std::string& port = "2947");
  ~GpsdLocationSource() override;

  // False once the connection to gpsd is lost.
  bool servicesEnabled() const override { return _enabled.load(); }
  void setDelegate(std::weak_ptr<LocationSourceDelegate> delegate) override;
  void startUpdates() override;
  void stopUpdates() override;  // returns promptly: the reader waits on a wake-up descriptor too
  std::optional<Position> latest() const override;

 private:
  struct Connection;
  explicit GpsdLocationSource(std::unique_ptr<Connection> connection);
  void readFixes(std::stop_token stop);
  void takeFix();
  void connectionLost(int code);
  template <typename Call>
  void tellDelegate(Call call);

  std::unique_ptr<Connection> _connection;
  int _wake = -1;  // eventfd that ends the reader's wait
  std::atomic<bool> _enabled{true};
  std::mutex _threadLock;
  std::jthread _reader;
  mutable std::mutex _lock;  // guards _latest and _delegate
  std::optional<Position> _latest;
  std::weak_ptr<LocationSourceDelegate> _delegate;
};
