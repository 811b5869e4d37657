#include "tools/drivanta-cli/CliSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace cli {

std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}

Registration::Registration(const std::string& name, const std::string& usage, Handler handler) {
  commands()[name] = Command{usage, std::move(handler)};
}

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                     const std::vector<std::string>& flagOptions) {
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      _positional.push_back(arg);
    } else if (has(valueOptions, arg)) {
      if (i + 1 >= args.size()) {
        _error = arg + " needs a value";
        return;
      }
      _values[arg] = args[++i];
    } else if (has(flagOptions, arg)) {
      _flags.push_back(arg);
    } else {
      _error = "unknown option " + arg;
      return;
    }
  }
}

std::optional<std::string> Arguments::value(const std::string& name) const {
  auto found = _values.find(name);
  if (found == _values.end()) return std::nullopt;
  return found->second;
}

bool Arguments::flag(const std::string& name) const {
  return std::find(_flags.begin(), _flags.end(), name) != _flags.end();
}

std::optional<long> Arguments::integer(const std::string& name, long low, long high) {
  auto text = value(name);
  if (!text) return std::nullopt;
  try {
    std::size_t used = 0;
    long number = std::stol(*text, &used, 10);
    if (used == text->size() && number >= low && number <= high) return number;
  } catch (const std::exception&) {
  }
  _error = name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  return std::nullopt;
}

int fail(const std::string& text, int status) {
  std::fprintf(stderr, "drivanta-cli: %s\n", text.c_str());
  return status;
}

namespace {
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop.store(true); }
}  // namespace

bool stopRequested() { return g_stop.load(); }

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace cli
