#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/GpsdLocationSource.h"
#include "platform/RunLoop.h"
#include "tests/support/TestSupport.h"

namespace {

// A stand-in for gpsd on a loopback port: greets (or stays silent), waits for the
// client's WATCH, sends one fix, and drops the client when told to.
class FakeGpsd {
 public:
  explicit FakeGpsd(bool greets) : _greets(greets) {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 1);
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = std::to_string(ntohs(address.sin_port));
    _server = std::thread([this] { serve(); });
  }
  ~FakeGpsd() {
    dropClient();
    _server.join();
    ::close(_listener);
  }
  const std::string& port() const { return _port; }
  void dropClient() {
    std::lock_guard<std::mutex> hold(_lock);
    _drop = true;
    _changed.notify_all();
  }

 private:
  static bool readable(int fd, int milliseconds) {
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) > 0;
  }
  static void send(int fd, const std::string& line) { (void)!::write(fd, line.data(), line.size()); }

  void serve() {
    if (!readable(_listener, 5000)) return;
    int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (_greets) {
      send(client, R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})" "\n");
      std::string received;
      char buffer[256];
      while (received.find("WATCH") == std::string::npos && readable(client, 2000)) {
        ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
      }
      send(client, R"({"class":"TPV","device":"/dev/ttyACM0","mode":3,"time":"2024-05-01T12:00:00.000Z",)"
                   R"("lat":52.5,"lon":13.25,"altHAE":85.5,"altMSL":40.0,"eph":6.0,"epv":5.0,"speed":12.5})" "\n");
    }
    std::unique_lock<std::mutex> hold(_lock);
    _changed.wait_for(hold, std::chrono::seconds(30), [this] { return _drop; });
    ::close(client);
  }

  bool _greets;
  int _listener = -1;
  std::string _port;
  std::mutex _lock;
  std::condition_variable _changed;
  bool _drop = false;
  std::thread _server;
};

struct RecordingDelegate : LocationSourceDelegate {
  std::vector<Position> updates;
  std::vector<std::string> failures;
  bool allOnMainThread = true;
  void locationDidUpdate(const Position& position, const std::optional<Position>&) override {
    allOnMainThread = allOnMainThread && mainRunLoop().isMainThread();
    updates.push_back(position);
  }
  void locationDidFail(int, const std::string& domain, const std::string& description) override {
    allOnMainThread = allOnMainThread && mainRunLoop().isMainThread();
    failures.push_back(domain + ": " + description);
  }
};

}  // namespace

TEST(GpsdLocationSource, DeliversFixesOnTheMainThreadAndNoticesALostGpsd) {
  mainRunLoop();  // the test thread is the main thread
  FakeGpsd gpsd(true);
  auto source = GpsdLocationSource::connect(gpsd.port());
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->servicesEnabled());
  auto delegate = std::make_shared<RecordingDelegate>();
  source->setDelegate(delegate);
  source->startUpdates();
  ASSERT_TRUE(pumpUntil([&] { return !delegate->updates.empty(); }));

  Position fix = delegate->updates.front();
  EXPECT_DOUBLE_EQ(fix.latitude, 52.5);
  EXPECT_DOUBLE_EQ(fix.longitude, 13.25);
  EXPECT_DOUBLE_EQ(fix.altitude, 40.0) << "above sea level";
  EXPECT_DOUBLE_EQ(fix.horizontalAccuracy, 6.0);
  EXPECT_DOUBLE_EQ(fix.verticalAccuracy, 5.0);
  EXPECT_DOUBLE_EQ(fix.speed, 12.5);
  EXPECT_DOUBLE_EQ(fix.timestamp, 1714564800.0);
  ASSERT_TRUE(source->latest());
  EXPECT_DOUBLE_EQ(source->latest()->latitude, 52.5);

  source->stopUpdates();  // prompt: nothing arrives to wake the reader otherwise
  source->startUpdates();
  gpsd.dropClient();
  ASSERT_TRUE(pumpUntil([&] { return !delegate->failures.empty(); }));
  EXPECT_FALSE(source->servicesEnabled());
  EXPECT_EQ(delegate->failures.front(), "gpsd: The connection to gpsd was lost");
  EXPECT_TRUE(delegate->allOnMainThread);
  source->startUpdates();  // no connection: stays stopped
  EXPECT_TRUE(source->latest()) << "the last fix stays known";
}

TEST(GpsdLocationSource, NoneWhereNoGpsdAnswers) {
  FakeGpsd silent(false);
  EXPECT_EQ(GpsdLocationSource::connect(silent.port()), nullptr);

  int unused = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(unused, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(unused);  // a port nobody listens on
  EXPECT_EQ(GpsdLocationSource::connect(std::to_string(ntohs(address.sin_port))), nullptr);
}
