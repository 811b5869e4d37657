#include "tools/golink-sim/CarReplies.h"

#include "platform/Paths.h"

namespace simreplies {
namespace {

constexpr char kDefaultProfile[] = "can11-500k";

simcar::ByteList codePairs(std::uint8_t replyService, const std::vector<std::uint16_t>& codes) {
  simcar::ByteList message{replyService};
  for (std::uint16_t code : codes) {
    message.push_back(static_cast<std::uint8_t>(code >> 8));
    message.push_back(static_cast<std::uint8_t>(code & 0xFF));
  }
  return message;
}

}  // namespace

std::vector<CarMessage> answerRequest(simcar::SimulatedCar& car, std::uint8_t service, std::uint8_t pid, double seconds) {
  std::vector<CarMessage> answers;
  switch (service) {
    case 0x01:
      if (pid == kNoPid) break;
      for (const auto& answer : car.currentData(pid, seconds)) {
        simcar::ByteList message{0x41, pid};
        message.insert(message.end(), answer.data.begin(), answer.data.end());
        answers.push_back({answer.address, message});
      }
      break;
    case 0x02:  // frame 0, the only one the car keeps
    case 0x06:
    case 0x09: {
      if (pid == kNoPid) break;
      bool can = simcar::isCanProtocol(car.protocolNumber());
      if (service == 0x09 && !can) break;  // the numbered messages of K-line and J1850 are not modelled
      auto unitAnswers = service == 0x02 ? car.freezeFrame(pid) : service == 0x06 ? car.monitorTestResults(pid) : car.vehicleInformation(pid);
      for (const auto& answer : unitAnswers) {
        simcar::ByteList message{static_cast<std::uint8_t>(service | 0x40), pid};
        if (service == 0x02) message.push_back(0x00);
        message.insert(message.end(), answer.data.begin(), answer.data.end());
        answers.push_back({answer.address, message});
      }
      break;
    }
    case 0x03:
    case 0x07:
    case 0x0A:
      for (const auto& unit : car.troubleCodes(service == 0x03   ? simcar::CodeKind::Stored
                                               : service == 0x07 ? simcar::CodeKind::Pending
                                                                 : simcar::CodeKind::Permanent)) {
        answers.push_back({unit.address, codePairs(static_cast<std::uint8_t>(service | 0x40), unit.codes)});
      }
      break;
    case 0x04:
      for (std::uint32_t address : car.clearTroubleCodes(seconds)) answers.push_back({address, {0x44}});
      break;
    default: break;
  }
  return answers;
}

simcar::CarProfile loadProfile(const std::string& fileOrName) {
  std::string name = fileOrName.empty() ? kDefaultProfile : fileOrName;
  std::filesystem::path file = name;
  if (name.find('/') == std::string::npos && file.extension() != ".json") file = paths::simulatorProfilesFolder() / (name + ".json");
  return simcar::loadCarProfile(file);
}

}  // namespace simreplies
