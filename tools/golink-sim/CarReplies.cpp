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
    case 0x03:
    case 0x07:
      for (const auto& unit : car.troubleCodes(service == 0x03 ? simcar::CodeKind::Stored : simcar::CodeKind::Pending)) {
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
