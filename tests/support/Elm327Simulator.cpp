#include "tests/support/Elm327Simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(15);  // generous for sanitizer builds
constexpr auto kStopLimit = std::chrono::seconds(3);
const std::string kAnnouncement = "listening on 127.0.0.1:";

// The first line the child writes to stdout, or "" when it closes stdout or time runs out.
std::string readAnnouncement(int fd) {
  std::string line;
  auto deadline = Clock::now() + kStartLimit;
  while (line.find('\n') == std::string::npos && line.size() < 256) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "";
    char buffer[128];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

bool accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::filesystem::path Elm327Simulator::binary() { return toolsFolder() / "elm327-sim" / "elm327-sim"; }

std::filesystem::path SimulatorProcess::profile(const std::string& name) {
  return toolsFolder() / "profiles" / (name + ".json");
}

SimulatorProcess::SimulatorProcess(const std::filesystem::path& path, const std::vector<std::string>& arguments) {
  std::string program = path.string();
  std::string name = path.filename().string();
  if (::access(program.c_str(), X_OK) != 0) throw std::runtime_error("no simulator program at " + program);
  std::vector<std::string> words{program, "--port", "0"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  _pid = ::fork();
  if (_pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("fork failed");
  }
  if (_pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
    ::dup2(out[1], STDOUT_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line = readAnnouncement(out[0]);
  ::close(out[0]);
  if (line.rfind(kAnnouncement, 0) != 0) {
    stop();
    throw std::runtime_error(name + " did not come up (first line: \"" + line + "\")");
  }
  _port = static_cast<std::uint16_t>(std::stoi(line.substr(kAnnouncement.size())));
  auto deadline = Clock::now() + kStartLimit;
  while (!accepts(_port)) {
    if (Clock::now() > deadline) {
      stop();
      throw std::runtime_error(name + " does not accept connections");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SimulatorProcess::~SimulatorProcess() { stop(); }

void SimulatorProcess::stop() {
  if (_pid <= 0) return;
  ::kill(_pid, SIGTERM);
  auto deadline = Clock::now() + kStopLimit;
  int status = 0;
  while (::waitpid(_pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  _pid = -1;
}
