#include "tools/elm327-sim/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "platform/SerialPort.h"
#include "platform/SerialStreams.h"
#include "tools/elm327-sim/Server.h"

namespace elmsim {
namespace {

constexpr int kRelayPollSliceMs = 100;  // how often the relay looks at the stop flag
constexpr std::size_t kChunk = 512;

struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value = -1) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// The rate the client set the line to (terminal settings are shared by both ends).
int lineRate(int master) {
  termios line{};
  if (::tcgetattr(master, &line) != 0) return 0;
  return serialport::rateOfTermiosSpeed(::cfgetospeed(&line));
}

// A byte takes 10 bit times on an 8N1 line; a pty is instant, a serial line is not.
void takeLineTime(std::size_t bytes, int rate) {
  if (rate <= 0) return;
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(bytes) * 10'000'000LL / rate));
}

// What a client at the wrong rate hears: bytes that framing errors make of a reply.
std::string garbled(const char* data, std::size_t size) {
  std::string noise;
  for (std::size_t i = 0; i < size; ++i) noise.push_back(static_cast<char>(0x80 | ((data[i] ^ 0x55) & 0x7F)));
  return noise;
}

// The terminal the clients open; this end holds it open too, so that a client's leaving
// does not end the adapter (a powered adapter outlives the program that talked to it).
struct Terminal {
  Descriptor master;
  Descriptor heldOpen;
  std::string path;

  Terminal() : master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master.fd < 0) fail("posix_openpt");
    if (::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) fail("grantpt");
    const char* name = ::ptsname(master.fd);
    if (name == nullptr) fail("ptsname");
    path = name;
    heldOpen.fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldOpen.fd < 0) fail("open " + path);
    termios line{};
    if (::tcgetattr(heldOpen.fd, &line) != 0) fail("tcgetattr");
    ::cfmakeraw(&line);
    ::cfsetspeed(&line, *serialport::termiosSpeed(kDefaultSerialBaudRate));
    if (::tcsetattr(heldOpen.fd, TCSANOW, &line) != 0) fail("tcsetattr");
  }
};

}  // namespace

PtyServer::PtyServer(const SimOptions& options, Elm327Adapter& adapter, CommandLog& log)
    : _options(options), _adapter(adapter), _log(log) {}

void PtyServer::run() {
  Terminal terminal;
  // The adapter's session speaks over a socket pair; this thread relays it to the terminal.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail("socketpair");
  Descriptor relayEnd(pair[0]);
  Descriptor adapterEnd(pair[1]);
  std::thread adapterSide([&] {
    serveClient(adapterEnd.fd, _options, _adapter, _log);
    ::shutdown(adapterEnd.fd, SHUT_RDWR);
  });
  std::printf("listening on %s\n", terminal.path.c_str());
  std::fflush(stdout);

  char buffer[kChunk];
  while (!stopRequested()) {
    pollfd ends[2] = {{terminal.master.fd, POLLIN, 0}, {relayEnd.fd, POLLIN, 0}};
    int ready = ::poll(ends, 2, kRelayPollSliceMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    int rate = lineRate(terminal.master.fd);
    if (ends[0].revents & POLLIN) {
      ssize_t n = ::read(terminal.master.fd, buffer, sizeof buffer);
      if (n <= 0) break;
      auto size = static_cast<std::size_t>(n);
      takeLineTime(size, rate);
      if (_options.baudMismatch != 0 && rate != _options.baudMismatch) {
        _log.note("line at " + std::to_string(rate) + " baud, adapter at " + std::to_string(_options.baudMismatch));
        std::string noise = garbled(buffer, size);
        if (!writeAll(terminal.master.fd, noise.data(), noise.size())) break;
      } else if (!writeAll(relayEnd.fd, buffer, size)) {
        break;
      }
    }
    if (ends[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = ::read(relayEnd.fd, buffer, sizeof buffer);
      if (n <= 0) break;  // the session ended: the line goes with it
      auto size = static_cast<std::size_t>(n);
      takeLineTime(size, rate);
      if (!writeAll(terminal.master.fd, buffer, size)) break;
    }
  }
  ::shutdown(relayEnd.fd, SHUT_RDWR);
  adapterSide.join();
}

}  // namespace elmsim
