// Base64 as a class operation on text, with the optional line breaks that some
// callers ask for. The encoding itself is the platform's.
#pragma once

#include <string>

#include "platform/Bytes.h"

class Base64Text {
 public:
  // Standard alphabet, "=" padding. With lineLength > 0, a "\n" follows every group of
  // four characters that brings the current line to at least lineLength characters.
  static std::string base64StringFromData(const OptionalBytes& data, long lineLength);
};
