#include "tests/simulator/SimulatorClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

SimulatorClient::SimulatorClient(std::uint16_t port) {
  _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "cannot connect to the simulator";
}

SimulatorClient::~SimulatorClient() { ::close(_fd); }

void SimulatorClient::send(const std::string& bytes) {
  ASSERT_EQ(::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::string SimulatorClient::exchange(const std::string& command) {
  send(command + "\r");
  return readReply();
}

template <typename Done>
void SimulatorClient::readWhile(Done done, std::size_t limit) {
  auto deadline = std::chrono::steady_clock::now() + _timeout;
  while (!done(_received) && _received.size() < limit && !_closed) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ADD_FAILURE() << "no complete reply in time; got \"" << _received << "\"";
      break;
    }
    pollfd p{_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      _closed = true;
      break;
    }
    ++_reads;
    _received.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string SimulatorClient::take(std::size_t count) {
  std::string part = _received.substr(0, count);
  _received.erase(0, part.size());
  return part;
}

std::string SimulatorClient::readReply(std::size_t limit) {
  readWhile([](const std::string& text) { return text.find('>') != std::string::npos; }, limit);
  auto prompt = _received.find('>');
  return take(prompt == std::string::npos ? _received.size() : prompt + 1);
}

std::string SimulatorClient::readAtLeast(std::size_t count) {
  readWhile([count](const std::string& text) { return text.size() >= count; }, count);
  return take(_received.size());
}
