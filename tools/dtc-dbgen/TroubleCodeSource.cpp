/*
 * Parses the text sources and expands them into checked rows. read walks the lines and either adds
 * a single code directly or collects a Family until its "end", when expand combines items and
 * kinds into codes. Both ways finish in addRow, which checks the summary and refuses a code
 * already made for the same manufacturer. The lists, rows and known codes persist between calls of
 * read, so the order of the files matters. A mistake throws with its file and line, and rows added
 * before it stay.
 */
#include "tools/dtc-dbgen/TroubleCodeSource.h"

#include <cctype>
#include <optional>
#include <regex>
#include <sstream>

namespace {

// The cell that shows a summary has room for about three lines.
constexpr std::size_t kLongestSummary = 140;

std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Keeps empty parts, so "a||b" gives three and an empty text gives one; kindsFrom relies on this
// to report them.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto bar = text.find('|', start);
    parts.push_back(trimmed(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Letter P, C, B or U, a digit 0-3 (the two bits the reply has for it), three hex digits.
bool isCode(const std::string& text) {
  return text.size() == 5 && std::string("PCBU").find(text[0]) != std::string::npos && text[1] >= '0' &&
         text[1] <= '3' && isHexDigit(text[2]) && isHexDigit(text[3]) && isHexDigit(text[4]);
}

// The default stands for U, because isCode lets no other letter through.
const char* systemOf(char letter) {
  switch (letter) {
    case 'P': return "Powertrain";
    case 'C': return "Chassis";
    case 'B': return "Body";
    default: return "Network";
  }
}

[[noreturn]] void fail(const std::string& origin, const std::string& what) {
  throw TroubleCodeSourceError(origin + ": " + what);
}

// The four digits after the letter as a number; decimal counting takes digits only.
long codeNumber(const std::string& code, bool hex, const std::string& origin) {
  // "P0301" gives 301 in decimal and 0x0301 = 769 in hexadecimal. "P0A80" is refused in decimal,
  // where stol would stop at the A and return 0.
  const std::string digits = code.substr(1);
  if (!hex && digits.find_first_not_of("0123456789") != std::string::npos)
    fail(origin, code + " has hexadecimal digits: the family needs \"count hex\"");
  return std::stol(digits, nullptr, hex ? 16 : 10);
}

// The inverse of codeNumber: 301 in decimal and 769 in hexadecimal both give "P0301". The way of
// counting decides what follows P0309: P0310 or P030A. The limits keep the first digit within 0-3,
// so a family cannot run into a code that isCode would refuse.
std::string codeText(char letter, long number, bool hex, const std::string& origin) {
  if (number > (hex ? 0x3FFF : 3999)) fail(origin, "family runs past the last code of its letter");
  char text[8];
  std::snprintf(text, sizeof text, hex ? "%c%04lX" : "%c%04ld", letter, number);
  return text;
}

// Replaces the first occurrence only. A placeholder written twice leaves braces behind, which
// addRow then rejects.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// "1..12" or "A..L" as its items; none when the text is no range.
std::optional<std::vector<std::string>> itemRange(const std::string& text, const std::string& origin) {
  // regex_match needs the whole text to fit, so a name that merely contains ".." stays an ordinary
  // item. "5..5" is an error rather than a single item.
  static const std::regex numbers(R"((\d+)\.\.(\d+))");
  static const std::regex letters(R"(([A-Z])\.\.([A-Z]))");
  std::smatch match;
  std::vector<std::string> items;
  if (std::regex_match(text, match, numbers)) {
    int first = std::stoi(match[1]), last = std::stoi(match[2]);
    if (first >= last) fail(origin, "range " + text + " does not go upwards");
    for (int n = first; n <= last; ++n) items.push_back(std::to_string(n));
    return items;
  }
  if (std::regex_match(text, match, letters)) {
    char first = match[1].str()[0], last = match[2].str()[0];
    if (first >= last) fail(origin, "range " + text + " does not go upwards");
    for (char c = first; c <= last; ++c) items.push_back(std::string(1, c));
    return items;
  }
  return std::nullopt;
}

}  // namespace

// One "family" block as collected by read; nothing in it becomes a code before expand runs.
struct TroubleCodeSource::Family {
  struct Item {
    std::string code;  // empty: right after the previous item
    std::string name;
    std::string origin;
  };
  std::string origin;
  std::string text;
  std::vector<std::string> kinds;
  bool hex = false;
  long apart = 0;  // 0: an item's kinds take consecutive codes
  std::vector<Item> items;
};

// Puts a referenced list's texts in the place of its "@" part, so the order of kinds, and with it
// the order of codes, follows the line from left to right.
std::vector<std::string> TroubleCodeSource::kindsFrom(const std::string& text, const std::string& origin) const {
  std::vector<std::string> kinds;
  for (const auto& part : splitList(text)) {
    if (part.empty()) fail(origin, "empty kind");
    if (part[0] != '@') {
      kinds.push_back(part);
      continue;
    }
    auto listed = listFrom(part, origin);
    kinds.insert(kinds.end(), listed.begin(), listed.end());
  }
  return kinds;
}

std::vector<std::string> TroubleCodeSource::listFrom(const std::string& text, const std::string& origin) const {
  static const std::regex reference(R"(@([a-z0-9-]+)(?::(\d+)(?:-(\d+))?)?)");
  std::smatch match;
  if (!std::regex_match(text, match, reference)) fail(origin, "bad list reference " + text);
  auto found = _lists.find(match[1]);
  if (found == _lists.end()) fail(origin, "unknown list " + match[1].str());
  const auto& all = found->second;
  // Bounds count from 1 and include both ends. With no numbers the whole list is taken, ":4" sets
  // last to 4, and ":2-3" sets both.
  std::size_t first = 1, last = all.size();
  if (match[2].matched && match[3].matched) {
    first = std::stoul(match[2]);
    last = std::stoul(match[3]);
  } else if (match[2].matched) {
    last = std::stoul(match[2]);
  }
  // Also catches ":0", where last falls below first. The returned range is half-open: 2-3 becomes
  // begin + 1 up to begin + 3, which is two entries.
  if (first < 1 || first > last || last > all.size()) fail(origin, "list " + text + " is out of bounds");
  return {all.begin() + static_cast<long>(first - 1), all.begin() + static_cast<long>(last)};
}

// The last gate for single codes and family codes alike. The checks run on the finished summary,
// after placeholders are filled in, so the length limit counts the item and kind names too.
void TroubleCodeSource::addRow(const std::string& code, const std::string& text, const std::string& origin) {
  std::string summary = text;
  if (summary.empty()) fail(origin, code + " has no summary");
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  // Bytes outside ASCII fail whether char is signed or not: they are negative in one case and
  // above 0x7E in the other.
  for (char c : summary)
    if (c < 0x20 || c > 0x7E) fail(origin, code + ": summary is not plain printable text");
  if (summary.find_first_of("{}") != std::string::npos) fail(origin, code + ": unknown placeholder in " + summary);
  if (summary.find("  ") != std::string::npos) fail(origin, code + ": double space in summary");
  if (summary.size() > kLongestSummary)
    fail(origin, code + ": summary longer than " + std::to_string(kLongestSummary) + " characters: " + summary);

  // The newline cannot occur in a manufacturer, since read splits on it, so the joined key is
  // unambiguous. When the key exists, emplace keeps the first origin, which the message then
  // names.
  auto [where, fresh] = _originOfCode.emplace(_manufacturer + "\n" + code, origin);
  if (!fresh) fail(origin, code + " for " + _manufacturer + " already made at " + where->second);
  _rows.push_back(TroubleCodeRow{code, systemOf(code[0]), _manufacturer, summary, origin});
}

void TroubleCodeSource::expand(const Family& family) {
  if (family.text.find("{item}") == std::string::npos) fail(family.origin, "family text needs {item}");
  bool usesKind = family.text.find("{kind}") != std::string::npos;
  if (usesKind != !family.kinds.empty()) fail(family.origin, "family text has {kind} exactly when it has kinds");
  if (family.items.empty()) fail(family.origin, "family without items");

  // Kind k of an item gets the code next + k * step. Two kinds from P0100 with "apart 100" give
  // P0100 and P0200, and the next item P0101 and P0201. Three kinds without "apart" give P0100 to
  // P0102, and the next item starts at P0103.
  const std::size_t perItem = family.kinds.empty() ? 1 : family.kinds.size();
  const long step = family.apart > 0 ? family.apart : 1;
  char letter = 0;
  long next = 0;
  for (const auto& item : family.items) {
    // An item with its own code restarts the count there, and may also change the letter.
    if (!item.code.empty()) {
      letter = item.code[0];
      next = codeNumber(item.code, family.hex, item.origin);
    } else if (letter == 0) {
      fail(item.origin, "\"+\" needs an item with a code before it");
    }
    for (std::size_t k = 0; k < perItem; ++k) {
      std::string summary = replaced(family.text, "{item}", item.name);
      if (usesKind) summary = replaced(summary, "{kind}", family.kinds[k]);
      addRow(codeText(letter, next + static_cast<long>(k) * step, family.hex, item.origin), summary, item.origin);
    }
    next += family.apart > 0 ? 1 : static_cast<long>(perItem);
  }
}

void TroubleCodeSource::read(const std::string& fileName, const std::string& content) {
  // Set anew for each file, so a manufacturer line never reaches into the next file, while lists
  // do.
  _manufacturer = "Generic";
  std::optional<Family> family;
  std::istringstream lines(content);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    // Counted before blank lines and comments are skipped, so origins match the numbers an editor
    // shows.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const std::string origin = fileName + ":" + std::to_string(lineNumber);
    auto space = line.find_first_of(" \t");
    const std::string head = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : trimmed(line.substr(space));

    if (family) {
      if (head == "end") {
        // Expansion waits for "end", so kinds, count and apart may also stand after the items they
        // affect. A repeated one of these lines replaces the earlier value.
        expand(*family);
        family.reset();
      } else if (head == "text") {
        if (rest.empty() || !family->text.empty()) fail(origin, "a family has one non-empty text");
        family->text = rest;
      } else if (head == "kinds") {
        family->kinds = kindsFrom(rest, origin);
      } else if (head == "apart") {
        // Zero is refused because apart == 0 marks kinds that lie side by side.
        static const std::regex number("[1-9][0-9]{0,3}");
        if (!std::regex_match(rest, number)) fail(origin, "apart takes a number of codes");
        family->apart = std::stol(rest);
      } else if (head == "count") {
        if (rest != "hex" && rest != "decimal") fail(origin, "count is hex or decimal");
        family->hex = rest == "hex";
      } else if (head == "+" || isCode(head)) {
        if (rest.empty()) fail(origin, "item without a name");
        auto range = itemRange(rest, origin);
        auto names = range ? *range : std::vector<std::string>{rest};
        // Only the first name of a range carries the code; the others follow on like "+" items.
        // "P0301 1..12" thus becomes twelve items, ending at P0312 when there are no kinds.
        for (std::size_t i = 0; i < names.size(); ++i)
          family->items.push_back({i == 0 && head != "+" ? head : std::string(), names[i], origin});
      } else {
        fail(origin, "expected text, kinds, count, an item or end in a family: " + line);
      }
    } else if (head == "family") {
      family.emplace();
      family->origin = origin;
    } else if (head == "list") {
      auto equals = rest.find('=');
      if (equals == std::string::npos) fail(origin, "list needs NAME = a | b");
      std::string name = trimmed(rest.substr(0, equals));
      if (!std::regex_match(name, std::regex("[a-z0-9-]+"))) fail(origin, "bad list name " + name);
      if (_lists.count(name)) fail(origin, "list " + name + " defined twice");
      // The right side is evaluated before the entry is created, so a list that refers to itself
      // is reported as unknown. A list must therefore stand before its first use.
      _lists[name] = kindsFrom(trimmed(rest.substr(equals + 1)), origin);
    } else if (head == "manufacturer") {
      if (rest.empty()) fail(origin, "manufacturer needs a name");
      _manufacturer = rest;
    } else if (isCode(head)) {
      addRow(head, rest, origin);
    } else {
      fail(origin, "not a code, list, family or manufacturer line: " + line);
    }
  }
  if (family) fail(family->origin, "family without end");
}
