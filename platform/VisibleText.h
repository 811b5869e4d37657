// Text from outside (the car, the adapter, the server, the user's files) made safe to
// show on a terminal or in a log line: nothing in it can move the cursor, recolour,
// retitle or clear the screen, or start a line of its own.
#pragma once

#include <string>

// The text with every control character (C0, DEL, C1), every bidirectional override and
// line separator, and every byte that is not valid UTF-8 replaced by a visible escape:
// "\n", "\r", "\t", "\x1B", "\u009B", "\u202E", and "\xFF" for a stray byte. Other
// characters stay as they are.
std::string visibleText(const std::string& text);

// True when the text is valid UTF-8 (no stray, overlong or surrogate sequences).
bool isValidUtf8(const std::string& text);
