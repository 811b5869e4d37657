#include "tools/elm327-sim/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tools/elm327-sim/CommandReader.h"

namespace elmsim {
namespace {

volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int) { g_stop = 1; }

constexpr int kPollSliceMs = 100;           // how often waits look at the stop flag
constexpr int kSplitGapMs = 5;
constexpr int kPendingAnswerGapMs = 100;  // --pending-prompt: the answer after "still working"
constexpr int kEndlessGapMs = 10;
constexpr int kEndlessRepeatsPerBurst = 8;
constexpr auto kEndlessLimit = std::chrono::minutes(2);  // then the reply is given up
constexpr std::size_t kReadChunk = 512;
constexpr int kSendTimeoutSeconds = 5;
const std::string kJunk("\x00\xFC\x00", 3);

enum class Waited { Elapsed, Input, Closed };

class Session {
 public:
  Session(int fd, const SimOptions& options, Elm327Adapter& adapter, CommandLog& log)
      : _fd(fd), _options(options), _adapter(adapter), _log(log) {}

  void run() {
    while (!g_stop) {
      while (_reader.hasCommand()) {
        if (!answer(_reader.next())) return;
      }
      pollfd p{_fd, POLLIN, 0};
      int ready = ::poll(&p, 1, kPollSliceMs);
      if (ready < 0 && errno != EINTR) return;
      if (ready > 0 && readInput() <= 0) return;
    }
  }

 private:
  // Reads what the client sent; 0 when it has gone.
  ssize_t readInput() {
    char buffer[kReadChunk];
    ssize_t n;
    do {
      n = ::recv(_fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR && !g_stop);
    if (n > 0) _reader.feed(buffer, static_cast<std::size_t>(n));
    return n < 0 ? 0 : n;
  }

  // Waits ms milliseconds; with interruptible, returns Input as soon as the client sends a byte.
  Waited wait(int ms, bool interruptible) {
    if (interruptible && _reader.hasInput()) return Waited::Input;  // the next command came with this one
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!g_stop) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return Waited::Elapsed;
      pollfd p{_fd, POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
      if (ready < 0 && errno != EINTR) return Waited::Closed;
      if (ready > 0) {
        if (readInput() <= 0) return Waited::Closed;
        if (interruptible) return Waited::Input;
      }
    }
    return Waited::Closed;
  }

  bool sendRaw(const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t n = ::send(_fd, data, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR && !g_stop) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool send(const std::string& bytes) {
    if (_options.splitBytes <= 0) return sendRaw(bytes.data(), bytes.size());
    auto piece = static_cast<std::size_t>(_options.splitBytes);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kSplitGapMs));
      if (!sendRaw(bytes.data() + at, std::min(piece, bytes.size() - at))) return false;
    }
    return true;
  }

  std::string framed(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + _adapter.lineEnd(_lineIndex++);
    return text;
  }

  std::string prompt() { return std::string(_adapter.lineEnd(_lineIndex++)) + ">"; }

  bool stopped() {
    _log.note("request aborted by new input: STOPPED");
    std::string text = framed({"STOPPED"});
    text += prompt();
    return send(text);
  }

  bool streamEndless(const std::vector<std::string>& lines) {
    _log.note("endless reply begins");
    auto deadline = std::chrono::steady_clock::now() + kEndlessLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string burst;
      for (int i = 0; i < kEndlessRepeatsPerBurst; ++i) burst += framed(lines);
      if (!send(burst)) return false;
      Waited waited = wait(kEndlessGapMs, true);
      if (waited == Waited::Closed) return false;
      if (waited == Waited::Input) break;
    }
    _log.note("endless reply ends");
    return true;
  }

  // Answers one command; false when the connection is to be closed.
  bool answer(const ReceivedCommand& command) {
    if (!respond(command)) return false;
    if (_options.dropAfter > 0 && _answered >= _options.dropAfter) {
      _log.note("dropping the connection after " + std::to_string(_answered) + " commands");
      return false;
    }
    return true;
  }

  bool respond(const ReceivedCommand& command) {
    _log.command(command.text);
    _lineIndex = 0;
    if (_adapter.echo() && !send(framed({command.text}))) return false;
    Reply reply;
    if (command.overflow) reply.lines = {"?"};
    else reply = _adapter.handle(command.text);
    ++_answered;
    if (_options.lateReplies) return sendLate(reply);

    if (_options.garbage && (reply.isReset || _answered % 3 == 0) && !send(kJunk)) return false;
    if (!reply.searchLines.empty() && !send(framed(reply.searchLines))) return false;
    if (!reply.searchLines.empty() && _options.searchMs > 0) {
      Waited waited = wait(_options.searchMs, true);
      if (waited == Waited::Closed) return false;
      if (waited == Waited::Input) return stopped();
    }
    if (int delayMs = _options.latencyMs + reply.busDelayMs; delayMs > 0) {
      Waited waited = wait(delayMs, reply.isObdRequest);
      if (waited == Waited::Closed) return false;
      if (waited == Waited::Input) return stopped();
    }
    if (_options.endless && _protocolReported && !_endlessDone) {
      _endlessDone = true;
      return streamEndless(reply.lines);
    }
    if (normaliseCommand(command.text) == "ATDPN") _protocolReported = true;
    if (!reply.pendingLines.empty()) {
      // A clone that ends the reply after "still working" and prints the answer when it comes.
      std::string pending = framed(reply.pendingLines);
      pending += prompt();
      if (!send(pending)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPendingAnswerGapMs));
    }
    std::string text = framed(reply.lines);
    text += prompt();  // after the lines: the line ends alternate with --mixed-line-ends
    return send(text);
  }

  // This command's reply is held back and the one due to the command before goes out.
  bool sendLate(const Reply& reply) {
    std::string due = framed(reply.searchLines) + framed(reply.lines);
    due += prompt();
    std::swap(due, _heldReply);
    return send(due.empty() ? prompt() : due);
  }

  int _fd;
  const SimOptions& _options;
  Elm327Adapter& _adapter;
  CommandLog& _log;
  CommandReader _reader;
  std::size_t _lineIndex = 0;
  int _answered = 0;
  bool _protocolReported = false;
  bool _endlessDone = false;
  std::string _heldReply;
};

std::string endpointText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  unsigned port = 0;
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    port = ntohs(v6.sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
  ::inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
  port = ntohs(v4.sin_port);
  return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll and recv return so the loops see the flag
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return g_stop != 0; }

void serveClient(int fd, const SimOptions& options, Elm327Adapter& adapter, CommandLog& log) {
  Session(fd, options, adapter, log).run();
}

Server::Server(const SimOptions& options, Elm327Adapter& adapter, CommandLog& log)
    : _options(options), _adapter(adapter), _log(log) {}

int Server::listen() {
  sockaddr_storage address{};
  socklen_t length = 0;
  auto& v4 = reinterpret_cast<sockaddr_in&>(address);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
  if (::inet_pton(AF_INET, _options.bindAddress.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(_options.port));
    length = sizeof v4;
  } else if (::inet_pton(AF_INET6, _options.bindAddress.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(_options.port));
    length = sizeof v6;
  } else {
    throw std::runtime_error("not a numeric address: " + _options.bindAddress);
  }
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
    std::string reason = std::strerror(errno);
    ::close(fd);
    throw std::runtime_error("cannot listen on " + _options.bindAddress + ":" + std::to_string(_options.port) + ": " + reason);
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  std::printf("listening on %s\n", endpointText(bound).c_str());
  std::fflush(stdout);
  return fd;
}

void Server::run() {
  int listener = listen();
  while (!g_stop) {
    pollfd p{listener, POLLIN, 0};
    int ready = ::poll(&p, 1, kPollSliceMs);
    if (ready <= 0) continue;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    int client = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (client < 0) continue;
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // pieces leave as written
    timeval sendLimit{kSendTimeoutSeconds, 0};
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    _log.note("client " + endpointText(peer) + " connected");
    Session(client, _options, _adapter, _log).run();
    ::close(client);
    _log.note("client " + endpointText(peer) + " left");
  }
  ::close(listener);
}

}  // namespace elmsim
