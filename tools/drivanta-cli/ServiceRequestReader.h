// The part of the commands that ask the car one request after another (info, readiness)
// that is the same for each: start-up and adapter failures, what the adapter said instead
// of data, and the one shape of a failure on standard error and in JSON.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scantool/ScanTool.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ScanSession.h"

namespace cli {

// Why the answer to the request (named as in "the VIN request") cannot be taken, from the
// records and what the adapter said with them; none when it can. Only "NO DATA" is an answer
// without records: the car has nothing to report.
std::optional<std::string> unreadableAnswer(const std::string& request, const std::optional<ScanToolResponseList>& records,
                                            const std::optional<std::string>& said);

class ServiceRequestReader : public ScanToolDelegate {
 public:
  explicit ServiceRequestReader(bool json) : _json(json) {}
  ScanSession* session = nullptr;
  int exitStatus = kExitSuccess;

  void scanToolDidInitialize(ScanTool& tool) override { start(tool); }
  void scanToolDidConnect(ScanTool&) override { _watch.connected(); }
  void scanToolDidFailToInitialize(ScanTool& tool) override { stop(_watch.failure(tool)); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override { stop(adapterErrorText(error)); }
  void scanToolDidDisconnect(ScanTool&) override { stop("the adapter closed the connection"); }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) override {
    stop("the car did not answer " + _request);
  }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command, const std::string& reply) override;
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override;
  void scanDidCancel(ScanTool&) override { session->scanEnded(); }

 protected:
  bool json() const { return _json; }
  // Sends the first request (ask), once the adapter is ready.
  virtual void start(ScanTool& tool) = 0;
  // The answer to the last request asked: its records, none for "NO DATA". Asks the next
  // request, or prints and calls done(), or stop()s.
  virtual void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) = 0;
  // request: how failures name it ("the VIN request"); send: queues it on the tool.
  template <typename Send>
  void ask(ScanTool& tool, std::string request, Send send) {
    _request = std::move(request);
    send(tool);
  }
  const std::string& request() const { return _request; }
  void done() { session->finish(); }
  // The failure on standard error (and standard output with --json), status 1.
  void stop(const std::string& reason);

 private:
  bool _json;
  std::string _request = "the request";
  std::optional<std::string> _nonDataReply;  // what the adapter said with the reply that follows
  InitialisationWatch _watch;
  bool _stopped = false;
};

// A command's whole run: its arguments (the adapter options, --json, --fast and its own
// valueOptions and flagOptions), the scan, and the exit status. The factory makes the reader from the
// arguments, or sets usageError and returns none.
using ServiceRequestReaderFactory =
    std::function<std::shared_ptr<ServiceRequestReader>(const Arguments& args, std::string& usageError)>;
int runServiceRequestReader(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
                            const std::vector<std::string>& flagOptions, const ServiceRequestReaderFactory& makeReader);
template <typename Reader>
int runServiceRequests(const std::vector<std::string>& argv) {
  return runServiceRequestReader(argv, {}, {}, [](const Arguments& args, std::string&) {
    return std::make_shared<Reader>(args.flag("--json"));
  });
}

}  // namespace cli
