#include "tools/drivanta-cli/LiveView.h"

#include <algorithm>
#include <cstdio>

#include "platform/VisibleText.h"
#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/TerminalText.h"

namespace cli {
namespace {

constexpr std::chrono::seconds kRateWindow{5};
constexpr std::size_t kShortestName = 8;  // a name cut shorter than this says nothing
constexpr std::size_t kIdWidth = 2 + 2;   // "0C  "
constexpr const char* kDim = "\033[2m";
constexpr const char* kPlain = "\033[0m";

std::string liveText(const nlohmann::ordered_json& value) { return value.is_string() ? value.get<std::string>() : ""; }

std::string clockText(std::chrono::seconds elapsed) {
  long total = static_cast<long>(elapsed.count());
  char text[32];
  if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  return text;
}

std::string pidText(int pid) {
  char id[4];
  std::snprintf(id, sizeof id, "%02X", pid & 0xFF);
  return id;
}

}  // namespace

LiveView::LiveView(std::string adapter, bool metric, Clock::time_point started)
    : _adapter(visibleText(adapter)), _metric(metric), _started(started), _phase("connecting to " + _adapter) {}

void LiveView::setProtocol(const std::string& protocol) { _protocol = visibleText(protocol); }
void LiveView::setVoltage(const std::string& voltage) { _voltage = visibleText(voltage); }

void LiveView::addReply(const ScanToolResponse& reply, Clock::time_point now) {
  _recentReplies.push_back(now);
  while (!_recentReplies.empty() && now - _recentReplies.front() > kRateWindow) _recentReplies.pop_front();
  if (reply.mode() != 1) return;
  int index = 0;
  for (const auto& measurement : measurementsJson(reply, _metric)) {
    _rows[{static_cast<int>(reply.pid()), index++}] =
        Row{liveText(measurement["name"]), liveText(measurement["text"]), liveText(measurement["unit"]), "", now, ""};
  }
}

void LiveView::markUnanswered(int pid, const std::string& state, Clock::time_point now) {
  std::string shown = visibleText(state);
  bool known = false;
  for (auto& [key, row] : _rows) {
    if (key.first != pid) continue;
    row.state = shown;
    row.updated = now;
    known = true;
  }
  if (known) return;
  // A PID that never answered still gets its row, named from the table.
  int index = 0;
  for (const auto& measurement : measurementsJsonForPid(static_cast<std::uint32_t>(pid), _metric)) {
    _rows[{pid, index++}] = Row{liveText(measurement["name"]), "", liveText(measurement["unit"]), shown, now, ""};
  }
}

void LiveView::addCustomValue(std::size_t index, const CustomParameter& parameter, std::optional<double> value,
                              Clock::time_point now) {
  _recentReplies.push_back(now);
  while (!_recentReplies.empty() && now - _recentReplies.front() > kRateWindow) _recentReplies.pop_front();
  _rows[{scanToolCustomTarget(index), 0}] = Row{visibleText(parameter.name), value ? customValueText(*value) : "",
                                                visibleText(parameter.unit), value ? "" : "no value", now,
                                                visibleText(parameter.shortName)};
}

void LiveView::markCustomUnanswered(std::size_t index, const CustomParameter& parameter, const std::string& state,
                                    Clock::time_point now) {
  _rows[{scanToolCustomTarget(index), 0}] = Row{visibleText(parameter.name), "", visibleText(parameter.unit),
                                                visibleText(state), now, visibleText(parameter.shortName)};
}

std::string LiveView::rowId(int key, const Row& row) const { return row.id.empty() ? pidText(key) : row.id; }

double LiveView::repliesPerSecond(Clock::time_point now) const {
  std::size_t count = 0;
  for (auto when : _recentReplies)
    if (now - when <= kRateWindow) ++count;
  double window = std::min(std::chrono::duration<double>(now - _started).count(), double(kRateWindow.count()));
  return window > 0 ? static_cast<double>(count) / window : 0.0;
}

// The protocol name gives way first when the terminal is narrow: the rest is short.
std::string LiveView::statusLine(std::size_t width, Clock::time_point now) const {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f replies/s", repliesPerSecond(now));
  std::string before = _adapter + "  ";
  std::string after = "  " + (_voltage.empty() ? std::string("-") : _voltage) + "  " + rate + "  " +
                      clockText(std::chrono::duration_cast<std::chrono::seconds>(now - _started)) + "  Ctrl-C to stop";
  std::string protocol = _protocol.empty() ? std::string("(initialising)") : _protocol;
  std::size_t used = displayWidth(before) + displayWidth(after);
  std::size_t room = width > used + 8 ? width - used : 8;
  return fitted(before + fitted(protocol, room) + after, width);
}

// The value and its unit while current, else why there is none ("no data", "error").
std::string LiveView::shownValue(const Row& row) { return row.state.empty() ? row.value : row.state; }

// The row in the columns (name, value right-aligned, unit) when its value fits them; else
// with the name cut to what the value leaves; else the name, then the value on lines of its own.
std::vector<std::string> LiveView::rowLines(int pid, const Row& row, std::size_t width, std::size_t valueWidth,
                                            std::size_t unitWidth) const {
  std::string id = (row.id.empty() ? pidText(pid) : std::string(2, ' ')) + "  ";
  std::string value = shownValue(row);
  std::string unit = row.state.empty() ? row.unit : "";
  std::size_t columns = kIdWidth + 2 + valueWidth + 1 + unitWidth;
  if (width >= columns + kShortestName) {
    return {id + padded(row.name, width - columns) + "  " + padded(value, valueWidth, true) + " " + padded(unit, unitWidth)};
  }
  std::string tail = unit.empty() ? value : value + " " + unit;
  std::size_t own = kIdWidth + 2 + displayWidth(tail);
  if (width >= own + kShortestName) return {id + padded(row.name, width - own) + "  " + tail};
  std::size_t room = width > kIdWidth + 1 ? width - kIdWidth : 1;
  std::vector<std::string> lines{fitted(id + row.name, width)};
  for (const auto& piece : wrapped(tail, room)) lines.push_back(std::string(kIdWidth, ' ') + piece);
  return lines;
}

std::vector<std::string> LiveView::frame(std::size_t width, std::size_t height, Clock::time_point now,
                                         bool styled) const {
  std::vector<std::string> lines{statusLine(width, now)};
  if (height < 2) return lines;
  if (_rows.empty()) {
    lines.push_back(fitted(_phase, width));
    return lines;
  }
  // The value and unit columns are as wide as their widest entry: values are never cut.
  std::size_t valueWidth = 0, unitWidth = 0;
  for (const auto& [key, row] : _rows) {
    valueWidth = std::max(valueWidth, displayWidth(shownValue(row)));
    if (row.state.empty()) unitWidth = std::max(unitWidth, displayWidth(row.unit));
  }
  std::vector<std::vector<std::string>> groups;
  std::size_t needed = 0;
  for (const auto& [key, row] : _rows) {
    groups.push_back(rowLines(key.first, row, width, valueWidth, unitWidth));
    if (styled && now - row.updated > kStaleAfter) {
      for (auto& line : groups.back()) line = kDim + line + kPlain;
    }
    needed += groups.back().size();
  }
  std::size_t room = height - 1;
  std::size_t shown = 0;
  for (const auto& group : groups) {
    std::size_t left = needed <= room ? room : room - 1;  // one line for "+N more" when not all fit
    if (lines.size() - 1 + group.size() > left) break;
    lines.insert(lines.end(), group.begin(), group.end());
    ++shown;
  }
  if (shown < groups.size()) lines.push_back(fitted("+" + std::to_string(groups.size() - shown) + " more", width));
  return lines;
}

std::vector<std::string> LiveView::changedLines(Clock::time_point now) {
  std::string clock = clockText(std::chrono::duration_cast<std::chrono::seconds>(now - _started)) + "  ";
  std::vector<std::string> lines;
  if (!_protocol.empty() && _protocol != _toldProtocol) lines.push_back(clock + "protocol: " + (_toldProtocol = _protocol));
  if (!_voltage.empty() && _voltage != _toldVoltage) lines.push_back(clock + "voltage: " + (_toldVoltage = _voltage));
  for (const auto& [key, row] : _rows) {
    std::string value = shownValue(row);
    if (value.empty()) value = "-";
    else if (row.state.empty() && !row.unit.empty()) value += " " + row.unit;
    auto& told = _told[key];
    if (told == value) continue;
    told = value;
    lines.push_back(clock + rowId(key.first, row) + "  " + row.name + ": " + value);
  }
  return lines;
}

}  // namespace cli
