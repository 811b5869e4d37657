#include "tools/drivanta-cli/ServiceRequestReader.h"

#include <cstdio>
#include <utility>

#include "platform/VisibleText.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {

std::optional<std::string> unreadableAnswer(const std::string& request, const std::optional<ScanToolResponseList>& records,
                                            const std::optional<std::string>& said) {
  if (!records) {
    std::string text = said.value_or("NO DATA");
    if (text == "NO DATA") return std::nullopt;
    if (text == "?") return "the adapter did not understand " + request + " (\"?\")";
    if (text.empty()) return "the adapter answered " + request + " with a bare prompt";
    if (text == kScanToolReplyTooLongText) return "the adapter's reply to " + request + " was too long to read";
    return request + " failed: " + text;
  }
  if (said) return "the adapter's reply to " + request + " was not read whole (" + *said + ")";
  return std::nullopt;
}

void ServiceRequestReader::scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command,
                                                          const std::string& reply) {
  if (command) _nonDataReply = reply;  // without one it is initialisation's ("SEARCHING...")
  _watch.adapterSaid(reply);
}

void ServiceRequestReader::scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& records) {
  if (_stopped) return;
  auto said = std::exchange(_nonDataReply, std::nullopt);
  if (auto problem = unreadableAnswer(_request, records, said)) return stop(*problem);
  answered(tool, records);
}

int runServiceRequestReader(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
                            const std::vector<std::string>& flagOptions, const ServiceRequestReaderFactory& makeReader) {
  std::vector<std::string> flags = {"--json", "--fast"};
  flags.insert(flags.end(), flagOptions.begin(), flagOptions.end());
  Arguments args(argv, withScanTargetOptions(valueOptions), flags);
  if (!args.ok()) return fail(args.error());
  auto target = readScanTarget(args);
  if (!target.target) return fail(target.error);
  if (!args.positional().empty()) return fail("unexpected argument " + args.positional().front());
  std::string usageError;
  auto reader = makeReader(args, usageError);
  if (!reader) return fail(usageError);
  auto tool = makeScanTool(*target.target);
  if (!tool) return fail("no driver for --device " + target.target->device);
  installStopHandlers();
  ScanSession session(tool, reader);
  reader->session = &session;
  // The engine bounds each part (start-up, then each reply); this is only a backstop.
  constexpr int kBackstopSeconds = 120;
  session.run(kBackstopSeconds);
  if (stopRequested()) return fail("interrupted", interruptedStatus());
  if (session.timeRanOut()) {
    return fail("the adapter gave no answer within " + std::to_string(kBackstopSeconds) + " s", kExitFailed);
  }
  return reader->exitStatus;
}

void ServiceRequestReader::stop(const std::string& reason) {
  if (_stopped) return;
  _stopped = true;
  exitStatus = kExitFailed;
  if (_json) std::printf("%s\n", jsonText(jsonFailure(reason)).c_str());
  std::fprintf(stderr, "drivanta-cli: %s\n", visibleText(reason).c_str());
  std::fflush(stdout);
  session->finish();
}

}  // namespace cli
