// A GoLink request frame: the bus-type request or an OBD-II request.
#pragma once

#include <memory>

#include "scantool/ScanToolCommand.h"
#include "scantool/golink/GoLinkFrames.h"

class GoLinkCommand : public ScanToolCommand {
 public:
  // None when the payload is longer than 6 bytes. A service outside 1 to 11 is sent as
  // service 1; a PID above 78 is not sent at all (the request carries the service alone).
  static std::shared_ptr<GoLinkCommand> commandForModePidData(unsigned service, unsigned pid, const OptionalBytes& data);
  static std::shared_ptr<GoLinkCommand> commandForReadProtocol();  // 07 00 01 01

  // Copies the frame; none changes nothing.
  void setRequestFrame(const golink_request_frame_t* frame);
  const golink_request_frame_t& requestFrame() const { return _requestFrame; }

  // The header and the frame's length data bytes; none for a frame without data.
  Bytes data() override;
  std::string description() const override;

 private:
  Bytes frameBytes() const;

  golink_request_frame_t _requestFrame{};
};
