// What each initialisation step's reply must look like. An adapter that answers the
// previous command (a late reply), or prints something else, must not have that text
// taken for the answer asked for: a reply of another shape counts as an error reply.
#pragma once

#include <optional>
#include <string_view>

#include "scantool/ScanToolResponse.h"

namespace elm327shapes {

// "OK": the adapter took a setting.
bool isOk(std::string_view text);
// The identification that "AT WS" and "AT I" print ("ELM327 v1.5"): text that is no
// status word we know, no protocol number and no OBD data (which begins with a digit).
bool isIdentification(std::string_view text);
// "A6", "6", "AA": the protocol number of "AT DPN" (0 to 15), or none for any other text.
std::optional<int> protocolNumber(std::string_view text);
// Every record answers service 01 for this bitmap group with the 4 bitmap bytes.
bool isBitmapReply(const ScanToolResponseList& records, unsigned pidGroup);
// "12.6V": the supply voltage of "AT RV".
bool isVoltage(std::string_view text);

}  // namespace elm327shapes
