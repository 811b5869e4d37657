// Where the machine is: the latest fix of a location source, if any.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct Position {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  double horizontalAccuracy = -1;  // metres; negative when unknown
  double verticalAccuracy = -1;
  double speed = -1;      // metres per second over ground
  double timestamp = 0;   // seconds since 1970-01-01 UTC
  std::string description() const;
};

class LocationSourceDelegate {
 public:
  virtual ~LocationSourceDelegate() = default;
  virtual void locationDidUpdate(const Position& /*newPosition*/, const std::optional<Position>& /*oldPosition*/) {}
  virtual void locationDidFail(int /*code*/, const std::string& /*domain*/, const std::string& /*description*/) {}
};

class LocationSource {
 public:
  virtual ~LocationSource() = default;
  virtual bool servicesEnabled() const = 0;
  virtual void setDelegate(std::weak_ptr<LocationSourceDelegate> delegate) = 0;
  virtual void startUpdates() = 0;
  virtual void stopUpdates() = 0;
  virtual std::optional<Position> latest() const = 0;
};

// The source the scan tools use; a gpsd client where gpsd answers on localhost, else none.
// Tests install a fixed or scripted source with setLocationSourceFactory.
using LocationSourceFactory = std::shared_ptr<LocationSource> (*)();
std::shared_ptr<LocationSource> makeLocationSource();
void setLocationSourceFactory(LocationSourceFactory factory);

// A source that always reports the same fix (or none), for tests and demos.
class FixedLocationSource : public LocationSource {
 public:
  explicit FixedLocationSource(std::optional<Position> position) : _position(position) {}
  bool servicesEnabled() const override { return true; }
  void setDelegate(std::weak_ptr<LocationSourceDelegate>) override {}
  void startUpdates() override { ++startCount; }
  void stopUpdates() override { ++stopCount; }
  std::optional<Position> latest() const override {
    std::lock_guard<std::mutex> hold(_lock);
    return _position;
  }
  void setPosition(std::optional<Position> position) {
    std::lock_guard<std::mutex> hold(_lock);
    _position = position;
  }
  std::atomic<int> startCount{0};  // the scan thread restarts updates for a stale fix
  std::atomic<int> stopCount{0};

 private:
  mutable std::mutex _lock;
  std::optional<Position> _position;
};
