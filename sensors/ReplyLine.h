// One reply line as an adapter prints it ("41 05 7B" or "41057B") made into a reply record.
#pragma once

#include <string_view>

#include "scantool/ScanToolResponse.h"

// The record holds what an adapter driver would make of the line: the service without its
// reply bit, the PID of a service 01 reply, and the data bytes after them (only when the line
// has more than two bytes). Throws std::invalid_argument, with a message for the user, for an
// empty line, a word that is not hexadecimal bytes, or a service 01 reply without its PID.
ScanToolResponsePtr scanToolResponseFromReplyLine(std::string_view line);
