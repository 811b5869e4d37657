#include "platform/SerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Log.h"
#include "platform/SerialStreams.h"

namespace serialport {
namespace {

constexpr const char* kErrorDomain = "NSPOSIXErrorDomain";
// Identification only: it changes nothing on the adapter, and every ELM327 answers it.
// (A bare CR would repeat the adapter's last command, which may have been a clear.)
constexpr std::string_view kProbe = "AT I\r";
constexpr auto kProbeWait = std::chrono::milliseconds(400);
constexpr std::size_t kProbeReplyLimit = 256;
// The default first, then by how common they are among adapters.
constexpr int kDetectionOrder[] = {kDefaultSerialBaudRate, 9600, 115200, 57600, 230400, 500000};

PlatformError failure(int code, const std::string& text) { return PlatformError{code, kErrorDomain, text}; }

// The group that may open the device: its own, or "dialout" (Debian's for USB and
// Bluetooth lines) when it has none but root's.
std::string deviceGroup(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && info.st_gid != 0) {
    group entry{};
    group* found = nullptr;
    char names[1024];
    if (::getgrgid_r(info.st_gid, &entry, names, sizeof names, &found) == 0 && found) return found->gr_name;
  }
  return "dialout";
}

PlatformError openFailure(const std::string& path, int code) {
  switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return failure(code, "no such device: " + path + "; is the adapter plugged in?");
    case EACCES:
    case EPERM: {
      std::string group = deviceGroup(path);
      return failure(code, "permission denied: " + path + "; join the group \"" + group +
                               "\" that may open it (sudo usermod -aG " + group + " $USER), then log out and in again");
    }
    case EBUSY:
    case EWOULDBLOCK: return failure(code, "device busy: " + path + " is in use by another program");
    default: return failure(code, "cannot open " + path + ": " + std::strerror(code));
  }
}

// Raw 8N1, no flow control, no modem control, at the rate; then both queues flushed.
bool configureLine(int fd, int rate) {
  termios line{};
  if (::tcgetattr(fd, &line) != 0) return false;
  ::cfmakeraw(&line);
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With VMIN 0 a read of an empty line gives 0, which must mean a hang-up here; with 1
  // the non-blocking descriptor gives EAGAIN instead.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  auto speed = termiosSpeed(rate);
  if (!speed || ::cfsetispeed(&line, *speed) != 0 || ::cfsetospeed(&line, *speed) != 0) return false;
  if (::tcsetattr(fd, TCSANOW, &line) != 0) return false;
  ::tcflush(fd, TCIOFLUSH);
  return true;
}

// Sends the probe and collects the answer until the prompt, the limit or the time is up.
std::string probeReply(int fd) {
  if (::write(fd, kProbe.data(), kProbe.size()) != static_cast<ssize_t>(kProbe.size())) return {};
  std::string reply;
  auto deadline = std::chrono::steady_clock::now() + kProbeWait;
  while (reply.size() < kProbeReplyLimit && (reply.empty() || reply.back() != '>')) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLIN) == 0) break;
    char buffer[64];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  return reply;
}

std::optional<PlatformError> findAnsweredRate(int fd, const std::string& path) {
  std::string tried;
  for (int rate : kDetectionOrder) {
    if (!configureLine(fd, rate)) continue;
    tried += (tried.empty() ? "" : ", ") + std::to_string(rate);
    if (isPromptedReply(probeReply(fd))) {
      LOG_INFO("%s answers at %d baud", path.c_str(), rate);
      ::tcflush(fd, TCIOFLUSH);  // the driver starts on a quiet line
      return std::nullopt;
    }
  }
  return failure(EIO, "no answer from the adapter on " + path + " at any rate tried (" + tried +
                          " baud); is it an ELM327 adapter, and is it switched on?");
}

}  // namespace

std::optional<speed_t> termiosSpeed(int rate) {
  switch (rate) {
    case 9600: return B9600;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 500000: return B500000;
    default: return std::nullopt;
  }
}

int rateOfTermiosSpeed(speed_t speed) {
  for (int rate : serialBaudRates()) {
    if (termiosSpeed(rate) == speed) return rate;
  }
  return 0;
}

bool isPromptedReply(std::string_view reply) {
  if (reply.size() < 2 || reply.back() != '>') return false;
  std::string_view text = reply.substr(0, reply.size() - 1);
  bool readable = std::all_of(text.begin(), text.end(), [](char c) {
    return c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7E);
  });
  bool saysSomething = std::any_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '?';
  });
  return readable && saysSomething;
}

OpenedPort openSerialPort(const std::string& path, int baudRate) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {-1, openFailure(path, errno)};
  auto fail = [&](PlatformError error) {
    ::close(fd);
    return OpenedPort{-1, std::move(error)};
  };
  if (!::isatty(fd)) return fail(failure(ENOTTY, "not a serial device: " + path));
  // TIOCEXCL keeps other programs out, but not root; the lock also stops a second
  // Drivanta run as root.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(openFailure(path, errno));
  ::ioctl(fd, TIOCEXCL);
  if (baudRate == kSerialBaudRateAuto) {
    if (auto error = findAnsweredRate(fd, path)) {
      ::ioctl(fd, TIOCNXCL);
      return fail(*error);
    }
  } else if (!configureLine(fd, baudRate)) {
    int code = errno;
    ::ioctl(fd, TIOCNXCL);
    return fail(failure(code, "cannot set " + path + " to " + serialBaudRateText(baudRate) + " baud: " + std::strerror(code)));
  }
  return {fd, std::nullopt};
}

void closeSerialPort(int fd) {
  if (fd < 0) return;
  // The flag outlives this descriptor while anyone else holds the line open.
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

}  // namespace serialport
