#include "tools/drivanta-cli/LiveView.h"

#include <cstdio>

#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/TerminalText.h"

namespace cli {
namespace {

constexpr std::chrono::seconds kRateWindow{5};
constexpr std::size_t kValueWidth = 10;
constexpr std::size_t kUnitWidth = 8;
constexpr const char* kDim = "\033[2m";
constexpr const char* kPlain = "\033[0m";

std::string textOf(const nlohmann::ordered_json& value) { return value.is_string() ? value.get<std::string>() : ""; }

std::string clockText(std::chrono::seconds elapsed) {
  long total = static_cast<long>(elapsed.count());
  char text[32];
  if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

LiveView::LiveView(std::string adapter, bool metric, Clock::time_point started)
    : _adapter(std::move(adapter)), _metric(metric), _started(started), _phase("connecting to " + _adapter) {}

void LiveView::addReply(const ScanToolResponse& reply, Clock::time_point now) {
  _recentReplies.push_back(now);
  while (!_recentReplies.empty() && now - _recentReplies.front() > kRateWindow) _recentReplies.pop_front();
  if (reply.mode() != 1) return;
  int index = 0;
  for (const auto& measurement : measurementsJson(reply, _metric)) {
    _rows[{static_cast<int>(reply.pid()), index++}] =
        Row{textOf(measurement["name"]), textOf(measurement["text"]), textOf(measurement["unit"]), "", now};
  }
}

void LiveView::markUnanswered(int pid, const std::string& state, Clock::time_point now) {
  bool known = false;
  for (auto& [key, row] : _rows) {
    if (key.first != pid) continue;
    row.state = state;
    row.updated = now;
    known = true;
  }
  if (known) return;
  // A PID that never answered still gets its row, named from the table.
  ScanToolResponse empty;
  empty.setMode(0x41);
  empty.setPid(static_cast<std::uint32_t>(pid));
  int index = 0;
  for (const auto& measurement : measurementsJson(empty, _metric)) {
    _rows[{pid, index++}] = Row{textOf(measurement["name"]), "", textOf(measurement["unit"]), state, now};
  }
}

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

std::string LiveView::rowLine(int pid, const Row& row, std::size_t width, Clock::time_point now, bool styled) const {
  char id[4];
  std::snprintf(id, sizeof id, "%02X", pid & 0xFF);
  std::size_t fixed = 2 + 2 + 2 + kValueWidth + 1 + kUnitWidth;
  std::size_t nameWidth = width > fixed + 8 ? width - fixed : 8;
  bool showValue = row.state.empty();
  std::string line = std::string(id) + "  " + padded(row.name, nameWidth) + "  " +
                     padded(showValue ? row.value : row.state, kValueWidth, true) + " " +
                     padded(showValue ? row.unit : "", kUnitWidth);
  line = fitted(line, width);
  bool stale = now - row.updated > kStaleAfter;
  return stale && styled ? kDim + line + kPlain : line;
}

std::vector<std::string> LiveView::frame(std::size_t width, std::size_t height, Clock::time_point now,
                                         bool styled) const {
  std::vector<std::string> lines{statusLine(width, now)};
  if (height < 2) return lines;
  if (_rows.empty()) {
    lines.push_back(fitted(_phase, width));
    return lines;
  }
  std::size_t room = height - 1;
  std::size_t shown = _rows.size() <= room ? _rows.size() : room - 1;
  for (const auto& [key, row] : _rows) {
    if (lines.size() > shown) break;
    lines.push_back(rowLine(key.first, row, width, now, styled));
  }
  if (shown < _rows.size()) lines.push_back(fitted("+" + std::to_string(_rows.size() - shown) + " more", width));
  return lines;
}

}  // namespace cli
