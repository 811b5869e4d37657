// drivanta-cli decode: explains one reply line the way the dashboard reads it.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "scantool/ScanTool.h"
#include "sensors/NegativeResponse.h"
#include "sensors/ReplyLine.h"
#include "sensors/SensorDescriptor.h"
#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"

namespace {

// The line may come as one argument ("41 05 7B") or as several ("41 05 7B" unquoted).
std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// A formula that cannot read all its bytes, or a text value with no bytes at all.
bool tooShort(const multi_sensor_t& row, const Bytes& data) {
  for (const sensor_descriptor_t* m : {&row.measurement1, &row.measurement2}) {
    if (m->description == nullptr) continue;
    if (m->calcFunction ? !m->calcFunction(data.data(), data.size()) : data.empty()) return true;
  }
  return false;
}

int decode(const std::vector<std::string>& args) {
  cli::Arguments arguments(args, {}, {"--imperial", "--metric"});
  const bool metric = cli::metricUnits(arguments.flag("--metric"), arguments.flag("--imperial"));
  if (!arguments.ok()) return cli::fail(arguments.error());
  ScanToolResponsePtr reply;
  try {
    reply = scanToolResponseFromReplyLine(joined(arguments.positional()));
  } catch (const std::invalid_argument& e) {
    return cli::fail(std::string("decode: ") + e.what());
  }
  if (auto refusal = negativeResponseIn(reply->rawData().value_or(Bytes{}))) {
    nlohmann::ordered_json object = {{"negativeResponse", true},
                                     {"service", refusal->service},
                                     {"code", refusal->code},
                                     {"reason", negativeResponseReason(refusal->code)}};
    std::printf("%s\n", object.dump().c_str());
    return cli::kExitSuccess;
  }
  if (reply->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData) {
    const multi_sensor_t* row = sensorDescriptorForPID(reply->pid());
    char message[96];
    if (row == nullptr) {
      std::snprintf(message, sizeof message, "decode: PID %02X has no sensor (service 01 PIDs go up to 4E)", reply->pid());
      return cli::fail(message);
    }
    if (tooShort(*row, reply->data().value_or(Bytes{}))) {
      // The object still shows what the dashboard would (no value); the status says it is not one.
      std::printf("%s\n", replyExplanationJson(*reply, metric).dump().c_str());
      std::snprintf(message, sizeof message, "decode: the reply is too short for %s", row->measurement1.description);
      return cli::fail(message, cli::kExitFailed);
    }
  }
  std::printf("%s\n", replyExplanationJson(*reply, metric).dump().c_str());
  return 0;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_decodeCommand, "decode", "decode \"41 05 7B\" [--metric|--imperial]  (explain one reply line as JSON)",
                     decode);
