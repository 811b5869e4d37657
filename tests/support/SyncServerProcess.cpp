#include "tests/support/SyncServerProcess.h"

#include <csignal>

#include "tests/support/TestSupport.h"

SyncServerProcess::SyncServerProcess(std::filesystem::path data, std::filesystem::path workingFolder)
    : _data(std::move(data)), _workingFolder(std::move(workingFolder)) {
  _certificateMade = run({"make-certificate", "--data", _data.string(), "127.0.0.1"});
}

SyncServerProcess::~SyncServerProcess() { stop(); }

std::filesystem::path SyncServerProcess::binary() { return toolsFolder() / "drivanta-server" / "drivanta-server"; }

std::optional<std::string> SyncServerProcess::start(const std::vector<std::string>& extra) {
  _extra = extra;
  return launch(extra);
}

std::optional<std::string> SyncServerProcess::launch(const std::vector<std::string>& extra) {
  stop();
  std::vector<std::string> args{"--data", _data.string(), "--listen", "127.0.0.1:0"};
  args.insert(args.end(), extra.begin(), extra.end());
  _process = std::make_unique<ChildProcess>(binary(), args, _workingFolder);
  const std::string prefix = "listening on 127.0.0.1:";
  for (int turn = 0; turn < 1000; ++turn) {
    std::string out = _process->standardOutput();
    auto end = out.find('\n');
    if (out.rfind(prefix, 0) == 0 && end != std::string::npos) {
      _port = std::stoi(out.substr(prefix.size(), end - prefix.size()));
      return std::nullopt;
    }
    if (_process->wait(std::chrono::milliseconds(10))) break;
  }
  return "drivanta-server did not start: " + _process->standardError();
}

std::optional<std::string> SyncServerProcess::restart() {
  auto args = _extra;
  args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(_port)});  // the later --listen wins
  return launch(args);
}

std::optional<int> SyncServerProcess::stop() {
  if (!_process) return std::nullopt;
  _process->signal(SIGTERM);
  auto status = _process->wait(std::chrono::seconds(10));
  _log += _process->standardError();
  _process.reset();
  return status;
}

void SyncServerProcess::signal(int number) {
  if (_process) _process->signal(number);
}

std::string SyncServerProcess::baseURL() const { return "https://127.0.0.1:" + std::to_string(_port) + "/api"; }

std::string SyncServerProcess::log() const { return _log + (_process ? _process->standardError() : ""); }

ProgramResult SyncServerProcess::run(const std::vector<std::string>& args, const std::string& input) const {
  return runProgram(binary(), args, _workingFolder, input);
}
