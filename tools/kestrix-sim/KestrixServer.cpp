#include "tools/kestrix-sim/KestrixServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tools/kestrix-sim/KestrixAdapter.h"

namespace kestrixsim {
namespace {

constexpr int kPollMs = 50;

bool waitReadable(int fd, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, kPollMs);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

}  // namespace

KestrixServer::KestrixServer(simcar::SimulatedCar& car, int port) : _car(car) {
  if (port < 0 || port > 65535) throw std::runtime_error("port must lie between 0 and 65535");
  _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_listener < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int yes = 1;
  ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_listener, 4) != 0) {
    std::string reason = std::strerror(errno);
    ::close(_listener);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + reason);
  }
  socklen_t length = sizeof address;
  ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
  _port = ntohs(address.sin_port);
}

KestrixServer::~KestrixServer() {
  if (_listener >= 0) ::close(_listener);
}

void KestrixServer::run(std::stop_token stop) {
  while (waitReadable(_listener, stop)) {
    int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    serve(client, stop);
    ::close(client);
    ++_served;
  }
}

void KestrixServer::serve(int client, std::stop_token stop) {
  KestrixAdapter adapter(_car);
  std::uint8_t chunk[512];
  while (waitReadable(client, stop)) {
    ssize_t count = ::recv(client, chunk, sizeof chunk, 0);
    if (count <= 0) return;
    Bytes reply = adapter.take(chunk, static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < reply.size()) {
      ssize_t sent = ::send(client, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) return;
      done += static_cast<std::size_t>(sent);
    }
  }
}

}  // namespace kestrixsim
