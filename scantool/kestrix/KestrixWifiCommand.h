// A Kestrix command: its one-byte code, for an OBD-II request with service, PID and payload.
#pragma once

#include <cstdint>
#include <memory>

#include "scantool/ScanToolCommand.h"
#include "scantool/kestrix/KestrixWifiFrames.h"

class KestrixWifiCommand : public ScanToolCommand {
 public:
  explicit KestrixWifiCommand(std::uint8_t code) : _command(code) {}
  KestrixWifiCommand(std::uint8_t code, std::uint8_t service, std::uint8_t pid, const OptionalBytes& data);

  std::uint8_t command() const { return _command; }
  Bytes data() override;
  std::string description() const override { return hexString(wireBytes()); }

 private:
  Bytes wireBytes() const;

  std::uint8_t _command;
};
