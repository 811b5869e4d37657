// What a flush writes: the upload file's name and its JSON text.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Bytes.h"

#include "scantool/ScanToolResponse.h"

// "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json" for the first attempt
// at a moment, "...+0000-2.json", "-3" and so on for later ones in the same second.
// Always UTC: names stay unique and ordered across time-zone and daylight-saving changes.
std::string uploadFileName(std::time_t moment, int attempt);

// The replies' upload-file objects (proxyForJson), in list order.
nlohmann::ordered_json uploadObjects(const ScanToolResponseList& responses);
// One compact UTF-8 JSON array, one 17-member object per reply, in list order.
// Real numbers keep full precision; bytes that are not UTF-8 become U+FFFD.
std::string uploadJsonText(const ScanToolResponseList& responses);
// The same text from the replies' JSON objects (proxyForJson), in array order.
std::string uploadJsonTextOfObjects(const nlohmann::ordered_json& replies);

// Writes the text as a new upload file in the car folder, named for now, never
// replacing a waiting one; synced to disk. The path, or none when it failed.
std::optional<std::filesystem::path> writeUploadFile(const std::filesystem::path& carFolder, const std::string& json);

// True when text is what uploadJsonText writes: one JSON array of objects, each
// with exactly the members of a reply object and of the same JSON kinds. Anything
// else (cut short, damaged, foreign) is not sent to the server.
bool isUploadJsonText(const Bytes& text);
