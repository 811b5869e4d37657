#include "scantool/golink/GoLinkCommand.h"

#include <cstring>

#include "platform/Log.h"
#include "scantool/ScanTool.h"

namespace {

constexpr golink_request_frame_t kRequestTemplate = {{kGoLinkFrameSystem, kGoLinkFunctionalAddress, 1}, {}};
constexpr golink_request_frame_t _g_VehicleBusTypeRequestFrame = {{kGoLinkFrameSystem, kGoLinkSystemAddress, 1},
                                                                   {kGoLinkSystemBusType}};

}  // namespace

std::shared_ptr<GoLinkCommand> GoLinkCommand::commandForModePidData(unsigned service, unsigned pid,
                                                                    const OptionalBytes& data) {
  LOG_DEBUG("Mode=%02X **PID=%02X", service, pid);
  if (data && data->size() > kGoLinkMaxPayload) {
    LOG_ERROR("Invalid command data specified");
    return nullptr;
  }
  auto command = std::make_shared<GoLinkCommand>();
  std::uint8_t mode = service >= 1 && service <= 11 ? static_cast<std::uint8_t>(service) : 1;
  bool sendsPid = scanToolRequestSendsPid(mode, pid);
  command->setMode(mode);
  command->setPid(sendsPid ? static_cast<std::uint8_t>(pid) : 1);
  command->setData(data);

  golink_request_frame_t frame = kRequestTemplate;
  frame.data[0] = mode;
  if (sendsPid) {
    std::size_t payload = data ? data->size() : 0;
    frame.header.length = static_cast<std::uint8_t>(2 + payload);
    frame.data[1] = static_cast<std::uint8_t>(pid);
    if (payload > 0) std::memcpy(frame.data + 2, data->data(), payload);
  }
  command->setRequestFrame(&frame);
  return command;
}

std::shared_ptr<GoLinkCommand> GoLinkCommand::commandForReadProtocol() {
  auto command = std::make_shared<GoLinkCommand>();
  command->setMode(255);
  command->setPid(255);
  command->setRequestFrame(&_g_VehicleBusTypeRequestFrame);
  return command;
}

void GoLinkCommand::setRequestFrame(const golink_request_frame_t* frame) {
  if (frame) _requestFrame = *frame;
}

Bytes GoLinkCommand::frameBytes() const {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&_requestFrame);
  std::size_t length = kGoLinkHeaderLength + std::min<std::size_t>(_requestFrame.header.length, sizeof _requestFrame.data);
  return Bytes(bytes, bytes + length);
}

Bytes GoLinkCommand::data() {
  if (_requestFrame.header.length == 0) {
    LOG_ERROR("Request frame contains no data (requestLength=%d)", static_cast<int>(kGoLinkHeaderLength));
    return {};
  }
  Bytes bytes = frameBytes();
  LOG_INFO("*********** NEW COMMAND CREATED **************");
  LOG_DEBUG("Flushing length=%d", static_cast<int>(bytes.size()));
  LOG_DEBUG("Flushing data %s", hexString(bytes).c_str());
  LOG_INFO("**********************************************");
  return bytes;
}

std::string GoLinkCommand::description() const { return hexString(frameBytes()); }
