// A command that is its own text on the wire: for drivers without a wire format.
#pragma once

#include <string>

#include "scantool/ScanToolCommand.h"

class TextCommand : public ScanToolCommand {
 public:
  explicit TextCommand(std::string text) : _text(std::move(text)) {}
  Bytes data() override { return Bytes(_text.begin(), _text.end()); }
  std::string description() const override { return _text; }

 private:
  std::string _text;
};
