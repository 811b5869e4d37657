// What drivanta-cli scan shows on a terminal: a status line and one row per
// measurement, laid out for the terminal's size. Pure: it makes lines of text,
// TerminalScreen puts them on the screen.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scantool/ScanToolResponse.h"
#include "sensors/CustomParameters.h"

namespace cli {

class LiveView {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kStaleAfter{5};

  LiveView(std::string adapter, bool metric, Clock::time_point started);

  // What initialisation is doing ("connecting to 127.0.0.1:35000", "protocol search", ...).
  void setPhase(std::string phase) { _phase = std::move(phase); }
  void setProtocol(const std::string& protocol);
  void setVoltage(const std::string& voltage);  // the adapter's own text
  // A service 01 reply: its measurements' rows take the new values.
  void addReply(const ScanToolResponse& reply, Clock::time_point now);
  // A request that brought no data: its rows say why ("no data", "error").
  void markUnanswered(int pid, const std::string& state, Clock::time_point now);

  // A custom parameter's reply (its value, none when the formula made none) or lack of one:
  // its row comes after the standard ones, named by the parameter.
  void addCustomValue(std::size_t index, const CustomParameter& parameter, std::optional<double> value, Clock::time_point now);
  void markCustomUnanswered(std::size_t index, const CustomParameter& parameter, const std::string& state,
                            Clock::time_point now);

  // The screen's lines: the status line, then rows (or the phase), fitted to width
  // columns and height lines. Values are never cut: the names give way, and a value
  // wider than its row gets lines of its own. Stale values are dimmed when styled.
  std::vector<std::string> frame(std::size_t width, std::size_t height, Clock::time_point now, bool styled) const;
  double repliesPerSecond(Clock::time_point now) const;

  // For output that is not a terminal: one line for each value, protocol and voltage that
  // changed since the last call ("00:03  0C  Engine RPM: 812 RPM").
  std::vector<std::string> changedLines(Clock::time_point now);

 private:
  struct Row {
    std::string name, value, unit;
    std::string state;  // empty while the value is current, else "no data" or "error"
    Clock::time_point updated;
    std::string id;  // a custom parameter's short name; standard rows show their PID
  };
  std::string rowId(int key, const Row& row) const;
  std::string statusLine(std::size_t width, Clock::time_point now) const;
  std::vector<std::string> rowLines(int pid, const Row& row, std::size_t width, std::size_t valueWidth,
                                    std::size_t unitWidth) const;
  static std::string shownValue(const Row& row);

  std::string _adapter;
  bool _metric;
  Clock::time_point _started;
  std::string _phase, _protocol, _voltage;
  // (PID, measurement) in PID order; then (scanToolCustomTarget(i), 0) for the custom ones
  std::map<std::pair<int, int>, Row> _rows;
  // What changedLines last told: each row's shown value, the protocol and the voltage.
  std::map<std::pair<int, int>, std::string> _told;
  std::string _toldProtocol, _toldVoltage;
  std::deque<Clock::time_point> _recentReplies;
};

}  // namespace cli
