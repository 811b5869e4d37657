// drivanta-cli decode: explains one reply line the way the dashboard reads it.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "scantool/ScanTool.h"
#include "sensors/ReplyLine.h"
#include "sensors/SensorDescriptor.h"
#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

// The line may come as one argument ("41 05 7B") or as several ("41 05 7B" unquoted).
std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

int decode(const std::vector<std::string>& args) {
  cli::Arguments arguments(args, {}, {"--imperial"});
  if (!arguments.ok()) return cli::fail(arguments.error());
  ScanToolResponsePtr reply;
  try {
    reply = scanToolResponseFromReplyLine(joined(arguments.positional()));
  } catch (const std::invalid_argument& e) {
    return cli::fail(std::string("decode: ") + e.what());
  }
  if (reply->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData && sensorDescriptorForPID(reply->pid()) == nullptr) {
    char message[80];
    std::snprintf(message, sizeof message, "decode: PID %02X has no sensor (service 01 PIDs go up to 4E)", reply->pid());
    return cli::fail(message);
  }
  std::printf("%s\n", replyExplanationJson(*reply, !arguments.flag("--imperial")).dump().c_str());
  return 0;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_decodeCommand, "decode", "decode \"41 05 7B\" [--imperial]  (explain one reply line as JSON)",
                     decode);
