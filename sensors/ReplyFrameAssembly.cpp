#include "sensors/ReplyFrameAssembly.h"

#include <cstdio>
#include <map>
#include <optional>

#include "platform/HexDigit.h"

namespace replyframes {
namespace {

std::optional<unsigned> hexNumber(const std::string& word) {
  if (word.empty() || word.size() > 8) return std::nullopt;
  unsigned value = 0;
  for (char c : word) {
    if (hexDigitValue(c) < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(hexDigitValue(c));
  }
  return value;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Words of two digits are one byte each; adapters with spaces off run them together.
std::optional<Bytes> bytesOf(const std::vector<std::string>& words, std::size_t from) {
  Bytes bytes;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (words[i].size() % 2 != 0) return std::nullopt;
    for (std::size_t at = 0; at < words[i].size(); at += 2) {
      auto value = hexNumber(words[i].substr(at, 2));
      if (!value) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(*value));
    }
  }
  return bytes;
}

std::string senderText(std::uint32_t sender) {
  char text[12];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(sender));
  return text;
}

class Problems {
 public:
  void add(const std::string& text) { _text += (_text.empty() ? "" : "; ") + text; }
  std::string text() const { return _text; }

 private:
  std::string _text;
};

std::string cutShortText(std::uint32_t sender, std::size_t announced, std::size_t there) {
  return "the message" + (sender ? " from " + senderText(sender) : std::string()) + " was cut short: " +
         std::to_string(announced) + " bytes announced, " + std::to_string(there) + " there";
}

std::string notAReplyLine(const std::string& line) { return "\"" + line.substr(0, 64) + "\" is not a reply line"; }

struct OpenMessage {
  std::size_t length = 0;
  Bytes bytes;
  unsigned nextIndex = 1;
};

void takeFrame(std::uint32_t sender, const Bytes& frame, std::map<std::uint32_t, OpenMessage>& open,
               FrameAssembly& result, Problems& problems) {
  if (frame.empty()) return problems.add("a frame from " + senderText(sender) + " holds no bytes");
  unsigned kind = frame[0] >> 4;
  if (kind == 0) {
    std::size_t length = frame[0] & 0x0Fu;
    if (frame.size() < length + 1) return problems.add(cutShortText(sender, length, frame.size() - 1));
    result.messages.push_back({sender, Bytes(frame.begin() + 1, frame.begin() + static_cast<std::ptrdiff_t>(length) + 1)});
  } else if (kind == 1) {
    if (frame.size() < 2) return problems.add("a first frame from " + senderText(sender) + " without its length");
    if (open.count(sender)) problems.add(cutShortText(sender, open[sender].length, open[sender].bytes.size()));
    OpenMessage message;
    message.length = (frame[0] & 0x0Fu) << 8 | frame[1];
    message.bytes.assign(frame.begin() + 2, frame.end());
    open[sender] = message;
  } else if (kind == 2) {
    auto found = open.find(sender);
    if (found == open.end()) return problems.add("a consecutive frame from " + senderText(sender) + " without its first frame");
    if ((frame[0] & 0x0Fu) != found->second.nextIndex) {
      problems.add("frames from " + senderText(sender) + " out of sequence");
      open.erase(found);
      return;
    }
    found->second.nextIndex = (found->second.nextIndex + 1) & 0x0Fu;
    found->second.bytes.insert(found->second.bytes.end(), frame.begin() + 1, frame.end());
  }
  // Kind 3 is flow control, the tester's side of the exchange: nothing of the message.
  auto done = open.find(sender);
  if (done != open.end() && done->second.bytes.size() >= done->second.length) {
    done->second.bytes.resize(done->second.length);  // the rest is padding
    result.messages.push_back({sender, done->second.bytes});
    open.erase(done);
  }
}

void closeOpen(std::map<std::uint32_t, OpenMessage>& open, Problems& problems) {
  for (const auto& [sender, message] : open) problems.add(cutShortText(sender, message.length, message.bytes.size()));
  open.clear();
}

void canWithHeaders(const std::vector<std::string>& lines, FrameAssembly& result, Problems& problems) {
  std::map<std::uint32_t, OpenMessage> open;
  for (const std::string& line : lines) {
    auto words = wordsOf(line);
    if (words.empty()) continue;
    std::uint32_t sender = 0;
    std::optional<Bytes> frame;
    if (words[0].size() == 3 && hexNumber(words[0])) {  // an 11-bit identifier
      sender = *hexNumber(words[0]);
      frame = bytesOf(words, 1);
    } else if ((frame = bytesOf(words, 0)) && frame->size() >= 5) {  // a 29-bit one in four bytes
      sender = static_cast<std::uint32_t>((*frame)[0]) << 24 | static_cast<std::uint32_t>((*frame)[1]) << 16 |
               static_cast<std::uint32_t>((*frame)[2]) << 8 | (*frame)[3];
      frame->erase(frame->begin(), frame->begin() + 4);
    } else {
      frame.reset();
    }
    if (!frame) {
      problems.add(notAReplyLine(line));
      continue;
    }
    takeFrame(sender, *frame, open, result, problems);
  }
  closeOpen(open, problems);
}

void canWithoutHeaders(const std::vector<std::string>& lines, FrameAssembly& result, Problems& problems) {
  std::map<std::uint32_t, OpenMessage> open;  // only ever sender 0
  for (const std::string& line : lines) {
    auto words = wordsOf(line);
    if (words.empty()) continue;
    if (words.size() == 1 && words[0].size() == 3 && hexNumber(words[0])) {
      closeOpen(open, problems);
      open[0].length = *hexNumber(words[0]);
      open[0].nextIndex = 0;
      continue;
    }
    const std::string& first = words[0];
    if (first.size() >= 2 && first.back() == ':' && hexNumber(first.substr(0, first.size() - 1))) {
      auto bytes = bytesOf(words, 1);
      auto found = open.find(0);
      if (!bytes || found == open.end()) {
        problems.add(bytes ? "a numbered line without its byte count" : notAReplyLine(line));
        continue;
      }
      if (*hexNumber(first.substr(0, first.size() - 1)) != found->second.nextIndex) {
        problems.add("numbered lines out of sequence");
        open.erase(found);
        continue;
      }
      found->second.nextIndex = (found->second.nextIndex + 1) & 0x0Fu;
      found->second.bytes.insert(found->second.bytes.end(), bytes->begin(), bytes->end());
      if (found->second.bytes.size() >= found->second.length) {
        found->second.bytes.resize(found->second.length);
        result.messages.push_back({0, found->second.bytes});
        open.erase(found);
      }
      continue;
    }
    closeOpen(open, problems);
    if (auto bytes = bytesOf(words, 0)) result.messages.push_back({0, *bytes});
    else problems.add(notAReplyLine(line));
  }
  closeOpen(open, problems);
}

void legacy(const std::vector<std::string>& lines, bool headers, FrameAssembly& result, Problems& problems) {
  for (const std::string& line : lines) {
    auto words = wordsOf(line);
    if (words.empty()) continue;
    auto bytes = bytesOf(words, 0);
    if (!bytes) {
      problems.add(notAReplyLine(line));
      continue;
    }
    if (!headers) {
      result.messages.push_back({0, *bytes});
      continue;
    }
    if (bytes->size() < 5) {
      problems.add("the line \"" + line + "\" is too short for its headers and checksum");
      continue;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes->size(); ++i) sum += (*bytes)[i];
    if ((sum & 0xFFu) != bytes->back()) {
      problems.add("the line \"" + line + "\" fails its checksum");
      continue;
    }
    result.messages.push_back({(*bytes)[2], Bytes(bytes->begin() + 3, bytes->end() - 1)});
  }
}

}  // namespace
}  // namespace replyframes

FrameAssembly assembleReplyLines(const std::vector<std::string>& lines, ReplyBus bus, bool headers) {
  FrameAssembly result;
  replyframes::Problems problems;
  if (bus == ReplyBus::Legacy) replyframes::legacy(lines, headers, result, problems);
  else if (headers) replyframes::canWithHeaders(lines, result, problems);
  else replyframes::canWithoutHeaders(lines, result, problems);
  result.problem = problems.text();
  return result;
}
