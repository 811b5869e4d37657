#include "platform/GpsdLocationSource.h"

#include <gps.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "platform/Log.h"
#include "platform/RunLoop.h"

struct GpsdLocationSource::Connection {
  gps_data_t data{};
  bool open = false;
  ~Connection() {
    if (open) gps_close(&data);
  }
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGreetingTimeout = std::chrono::seconds(1);

double known(double value, double unknown) { return std::isfinite(value) ? value : unknown; }

// gpsd greets every client with a VERSION object; a silent or foreign listener does not.
bool greeted(gps_data_t& data) {
  auto deadline = Clock::now() + kGreetingTimeout;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (!gps_waiting(&data, static_cast<int>(left))) return false;
    if (gps_read(&data, nullptr, 0) < 0) return false;
    if (data.set & VERSION_SET) return true;
  }
  return false;
}

double secondsSince1970() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<GpsdLocationSource> GpsdLocationSource::connect(const std::string& port) {
  auto connection = std::make_unique<Connection>();
  connection->open = gps_open("127.0.0.1", port.c_str(), &connection->data) == 0;
  if (!connection->open || gps_stream(&connection->data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0 ||
      !greeted(connection->data)) {
    LOG_INFO("No gpsd answers on 127.0.0.1:%s; positions stay unknown", port.c_str());
    return nullptr;
  }
  return std::shared_ptr<GpsdLocationSource>(new GpsdLocationSource(std::move(connection)));
}

GpsdLocationSource::GpsdLocationSource(std::unique_ptr<Connection> connection)
    : _connection(std::move(connection)), _wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

GpsdLocationSource::~GpsdLocationSource() {
  stopUpdates();
  if (_wake >= 0) ::close(_wake);
}

void GpsdLocationSource::setDelegate(std::weak_ptr<LocationSourceDelegate> delegate) {
  std::lock_guard<std::mutex> hold(_lock);
  _delegate = std::move(delegate);
}

std::optional<Position> GpsdLocationSource::latest() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _latest;
}

void GpsdLocationSource::startUpdates() {
  std::lock_guard<std::mutex> hold(_threadLock);
  if (_reader.joinable() || !_enabled.load() || _wake < 0) return;
  _reader = std::jthread([this](std::stop_token stop) { readFixes(stop); });
}

void GpsdLocationSource::stopUpdates() {
  std::lock_guard<std::mutex> hold(_threadLock);
  if (!_reader.joinable()) return;
  _reader.request_stop();
  std::uint64_t one = 1;
  (void)!::write(_wake, &one, sizeof one);
  _reader.join();
  _reader = std::jthread();
  std::uint64_t drained = 0;
  (void)!::read(_wake, &drained, sizeof drained);
}

void GpsdLocationSource::readFixes(std::stop_token stop) {
  gps_data_t& data = _connection->data;
  while (!stop.stop_requested()) {
    if (gps_waiting(&data, 0)) {  // also true for lines libgps already holds
      if (gps_read(&data, nullptr, 0) < 0) return connectionLost(errno);
      takeFix();
      continue;
    }
    pollfd waits[2] = {{data.gps_fd, POLLIN, 0}, {_wake, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return connectionLost(errno);
  }
}

void GpsdLocationSource::takeFix() {
  const gps_data_t& data = _connection->data;
  if (!(data.set & LATLON_SET) || data.fix.mode < MODE_2D) return;
  const gps_fix_t& fix = data.fix;
  Position position;
  position.latitude = fix.latitude;
  position.longitude = fix.longitude;
  position.altitude = known(fix.altMSL, known(fix.altHAE, 0));
  position.horizontalAccuracy = known(fix.eph, known(std::hypot(fix.epx, fix.epy), -1));
  position.verticalAccuracy = known(fix.epv, -1);
  position.speed = known(fix.speed, -1);
  position.timestamp = fix.time.tv_sec != 0 ? static_cast<double>(fix.time.tv_sec) + static_cast<double>(fix.time.tv_nsec) / 1e9
                                            : secondsSince1970();
  std::optional<Position> previous;
  {
    std::lock_guard<std::mutex> hold(_lock);
    previous = _latest;
    _latest = position;
  }
  tellDelegate([position, previous](LocationSourceDelegate& delegate) { delegate.locationDidUpdate(position, previous); });
}

void GpsdLocationSource::connectionLost(int code) {
  _enabled.store(false);
  tellDelegate([code](LocationSourceDelegate& delegate) {
    delegate.locationDidFail(code, "gpsd", "The connection to gpsd was lost");
  });
}

// The delegate is looked up when the call runs: one removed meanwhile is not called.
template <typename Call>
void GpsdLocationSource::tellDelegate(Call call) {
  std::weak_ptr<GpsdLocationSource> weakSelf = weak_from_this();
  mainRunLoop().post([weakSelf, call] {
    auto self = weakSelf.lock();
    if (!self) return;
    std::shared_ptr<LocationSourceDelegate> delegate;
    {
      std::lock_guard<std::mutex> hold(self->_lock);
      delegate = self->_delegate.lock();
    }
    if (delegate) call(*delegate);
  });
}
