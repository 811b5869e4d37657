#include "tools/drivanta-cli/CliSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "platform/Paths.h"
#include "platform/VisibleText.h"

namespace cli {

std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}

Registration::Registration(const std::string& name, const std::string& usage, Handler handler) {
  commands()[name] = Command{usage, std::move(handler)};
}

namespace {
// Edits to turn a into b: insertions, deletions, substitutions and swaps of neighbours.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}
}  // namespace

std::optional<std::string> closestMatch(const std::string& text, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const auto& candidate : candidates) {
    std::size_t distance = editDistance(text, candidate);
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  // A third of the word may be wrong, at least one letter and at most three.
  std::size_t allowed = std::clamp<std::size_t>(text.size() / 3, 1, 3);
  if (best && bestDistance <= allowed) return best;
  return std::nullopt;
}

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                     const std::vector<std::string>& flagOptions) {
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      _positional.insert(_positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      return;
    }
    if (arg.rfind("--", 0) != 0) {
      _positional.push_back(arg);
      continue;
    }
    std::optional<std::string> inlineValue;
    if (auto equals = arg.find('='); equals != std::string::npos) {
      inlineValue = arg.substr(equals + 1);
      arg.resize(equals);
    }
    if (has(valueOptions, arg)) {
      if (!inlineValue && i + 1 >= args.size()) {
        _error = arg + " needs a value";
        return;
      }
      _values[arg] = inlineValue ? *inlineValue : args[++i];
    } else if (has(flagOptions, arg) && !inlineValue) {
      _flags.push_back(arg);
    } else if (has(flagOptions, arg)) {
      _error = arg + " takes no value";
      return;
    } else {
      std::vector<std::string> known = valueOptions;
      known.insert(known.end(), flagOptions.begin(), flagOptions.end());
      _error = "unknown option " + arg;
      if (auto suggestion = closestMatch(arg, known)) _error += " (did you mean " + *suggestion + "?)";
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

std::optional<long> wholeNumber(const std::string& text, long low, long high) {
  try {
    std::size_t used = 0;
    long number = std::stol(text, &used, 10);
    if (used == text.size() && number >= low && number <= high) return number;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<long> Arguments::integer(const std::string& name, long low, long high) {
  auto text = value(name);
  if (!text) return std::nullopt;
  if (auto number = wholeNumber(*text, low, high)) return number;
  _error = name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  return std::nullopt;
}

namespace {
bool g_jsonOutput = false;
}  // namespace

void setJsonOutput(bool json) { g_jsonOutput = json; }

nlohmann::ordered_json jsonFailure(const std::string& reason) { return {{"event", "failed"}, {"reason", reason}}; }

std::string jsonText(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int fail(const std::string& text, int status) {
  if (g_jsonOutput) {
    std::printf("%s\n", jsonText(jsonFailure(text)).c_str());
    std::fflush(stdout);
  }
  std::fprintf(stderr, "drivanta-cli: %s\n", visibleText(text).c_str());
  return status;
}

Confirmation userConfirms(const std::string& warning, const std::string& question) {
  std::fprintf(stderr, "%s\n", visibleText(warning).c_str());
  if (::isatty(STDIN_FILENO) != 1) return Confirmation::NotATerminal;
  std::fprintf(stderr, "%s", question.c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return Confirmation::No;
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer == "yes" ? Confirmation::Yes : Confirmation::No;
}

int refuseUnconfirmed(const std::string& action) {
  return fail("standard input is not a terminal, so nobody can confirm; pass --yes to " + action + " without asking");
}

namespace {
std::atomic<int> g_stopSignal{0};
void onSignal(int number) { g_stopSignal.store(number); }
}  // namespace

bool stopRequested() { return g_stopSignal.load() != 0; }

int interruptedStatus() { return 128 + (g_stopSignal.load() != 0 ? g_stopSignal.load() : SIGINT); }

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::vector<CustomParameter> userCustomParameters() {
  auto folder = paths::configFolder();
  if (!folder) return {};
  auto file = customParametersFile(*folder);
  auto loaded = loadCustomParameters(file);
  for (const auto& refusal : loaded.refused) {
    std::fprintf(stderr, "drivanta-cli: %s: %s\n", visibleText(file.string()).c_str(), visibleText(refusal.text()).c_str());
  }
  return loaded.parameters;
}

}  // namespace cli
