// drivanta-cli decode: explains one reply line the way the dashboard reads it.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "scantool/NegativeResponse.h"
#include "scantool/ScanTool.h"
#include "sensors/ReplyLine.h"
#include "sensors/SensorDescriptor.h"
#include "sensors/SensorJson.h"
#include "sensors/TroubleCodeReply.h"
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

bool isTroubleCodeService(std::uint32_t service) { return service == 0x03 || service == 0x07 || service == 0x0A; }

// A service 03/07/0A line: on CAN (--can, or an odd number of bytes after the service byte)
// a count byte leads the codes; padding is never a code.
int decodeTroubleCodeLine(const ScanToolResponse& reply, bool can) {
  const Bytes message = reply.rawData().value_or(Bytes{});
  can = can || looksLikeCanTroubleCodeMessage(message);
  TroubleCodeReading reading = readTroubleCodeMessage(message, can);
  nlohmann::ordered_json object = {{"service", reply.mode()}, {"codes", reading.codes}};
  std::printf("%s\n", object.dump().c_str());
  if (!reading.problem.empty()) return cli::fail("decode: " + reading.problem, cli::kExitFailed);
  return cli::kExitSuccess;
}

int decode(const std::vector<std::string>& args) {
  cli::Arguments arguments(args, {}, {"--imperial", "--metric", "--can"});
  const bool metric = cli::metricUnits(arguments.flag("--metric"), arguments.flag("--imperial"));
  if (!arguments.ok()) return cli::fail(arguments.error());
  ScanToolResponsePtr reply;
  try {
    reply = scanToolResponseFromReplyLine(joined(arguments.positional()));
  } catch (const std::invalid_argument& e) {
    return cli::fail(std::string("decode: ") + e.what());
  }
  const Bytes raw = reply->rawData().value_or(Bytes{});
  if (raw.front() == kNegativeResponseServiceByte && !negativeResponseIn(raw)) {
    return cli::fail("decode: a negative response (7F) carries the refused service and its response code", cli::kExitFailed);
  }
  if (isTroubleCodeService(reply->mode())) return decodeTroubleCodeLine(*reply, arguments.flag("--can"));
  if (auto refusal = negativeResponseIn(raw)) {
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
      std::snprintf(message, sizeof message, "decode: PID %02X has no sensor (service 01 PIDs go up to C4)", reply->pid());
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

DRIVANTA_CLI_COMMAND(g_decodeCommand, "decode", "decode \"41 05 7B\" [--metric|--imperial] [--can]  (explain one reply line as JSON)",
                     decode);
