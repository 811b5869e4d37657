// What a flush writes: the upload file's name and its JSON text.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/BoundedJson.h"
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

// An upload file holds a batch of replies, at most the thousands a full disk kept waiting.
inline constexpr JsonBounds kUploadFileBounds{64u << 20};

// True when value has exactly the members of a reply object, of the same JSON kinds.
bool isUploadReplyObject(const nlohmann::ordered_json& value);
// The replies of text when it is what uploadJsonText writes: one JSON array of reply
// objects. Anything else (cut short, damaged, foreign, too large or deep) gives none,
// with refusal saying why, and is not sent to the server.
std::optional<nlohmann::ordered_json> uploadFileReplies(std::string_view text, std::string& refusal);
std::optional<nlohmann::ordered_json> readUploadFileReplies(const std::filesystem::path& file, std::string& refusal);

// An upload file read once to be judged and sent: its bytes, unchanged, when they are a
// list of replies. A file longer than any upload file is judged by its size, unread.
struct UploadFileForSending {
  enum class Verdict { Replies, NotReplies, Unreadable };
  Verdict verdict = Verdict::Unreadable;
  Bytes bytes;  // Replies only
};
UploadFileForSending readUploadFileForSending(const std::filesystem::path& file);

// One reply object read back, its numbers checked against their ranges before they are
// converted: none for a service or pid beyond 32 bits or a time stamp outside the years
// 1970 to 9999; a position outside the globe reads as unknown (-1).
struct UploadedReply {
  std::uint32_t service = 0;
  std::uint32_t pid = 0;
  OptionalBytes data;
  double timestamp = 0;
  double latitude = -1.0;
  double longitude = -1.0;
};
std::optional<UploadedReply> uploadedReplyOfObject(const nlohmann::ordered_json& object);
