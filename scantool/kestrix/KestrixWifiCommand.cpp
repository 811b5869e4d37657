#include "scantool/kestrix/KestrixWifiCommand.h"

KestrixWifiCommand::KestrixWifiCommand(std::uint8_t code, std::uint8_t service, std::uint8_t pid, const OptionalBytes& data)
    : _command(code) {
  setMode(service);
  setPid(pid);
  setData(data);
}

Bytes KestrixWifiCommand::wireBytes() const {
  Bytes bytes{_command};
  if (_command != kKestrixOBDRequest) return bytes;
  bytes.push_back(_mode);
  bytes.push_back(_pid);
  if (_data) bytes.insert(bytes.end(), _data->begin(), _data->end());
  return bytes;
}

Bytes KestrixWifiCommand::data() { return wireBytes(); }
