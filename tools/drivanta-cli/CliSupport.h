// What every drivanta-cli subcommand shares: registration, argument reading, output.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sensors/CustomParameters.h"

namespace cli {

// A subcommand gets its arguments (after its name) and returns the exit status.
using Handler = std::function<int(const std::vector<std::string>& args)>;

// Exit statuses, the same for every command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;  // the work failed: adapter, car, server, files
inline constexpr int kExitUsage = 2;   // bad usage

struct Registration {
  Registration(const std::string& name, const std::string& usage, Handler handler);
};

struct Command {
  std::string usage;
  Handler handler;
};
std::map<std::string, Command>& commands();

// The candidate closest to text by edit distance, when it is close enough to be a likely typo.
std::optional<std::string> closestMatch(const std::string& text, const std::vector<std::string>& candidates);

// The text as a whole decimal number within [low, high]; none for anything else.
std::optional<long> wholeNumber(const std::string& text, long low, long high);

// "--name value", "--name=value" and "--flag" arguments, plus positional ones, in order.
// "--" ends the options: every argument after it is positional.
class Arguments {
 public:
  // valueOptions take a value; flagOptions do not. Anything else starting with "--" is an error.
  Arguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
            const std::vector<std::string>& flagOptions);
  bool ok() const { return _error.empty(); }
  const std::string& error() const { return _error; }
  std::optional<std::string> value(const std::string& name) const;
  bool flag(const std::string& name) const;
  const std::vector<std::string>& positional() const { return _positional; }
  // An integer option within [low, high]; sets error() when it is not one.
  std::optional<long> integer(const std::string& name, long low, long high);

 private:
  std::map<std::string, std::string> _values;
  std::vector<std::string> _flags;
  std::vector<std::string> _positional;
  std::string _error;
};

// One line on standard error, "drivanta-cli: <text>" with control characters shown as
// escapes; returns the exit status (bad usage by default). With JSON output asked for,
// standard output gets the same failure as a JSON object (jsonFailure).
int fail(const std::string& text, int status = kExitUsage);

// Whether this run was asked for JSON output (--json): failures then come as JSON too.
void setJsonOutput(bool json);
// The one shape of a failure in JSON output: {"event":"failed","reason":"..."}.
nlohmann::ordered_json jsonFailure(const std::string& reason);
// The object as one line of JSON; text that is not UTF-8 comes out as U+FFFD.
std::string jsonText(const nlohmann::ordered_json& object);

// The answer to a question that needs the user: a script cannot give it.
enum class Confirmation { Yes, No, NotATerminal };
// Shows the warning and the question on standard error and reads one line from the
// terminal: Yes only for "yes". Standard input that is not a terminal is not read.
Confirmation userConfirms(const std::string& warning, const std::string& question);
// The exit status and message for a confirmation that a pipe or file cannot give.
int refuseUnconfirmed(const std::string& action);

// Set by SIGINT/SIGTERM; long-running commands end cleanly when it becomes true.
bool stopRequested();
void installStopHandlers();
// 128 + the signal that asked to stop (130 for Ctrl-C).
int interruptedStatus();

// The parameters of the user's custom-parameters.json that load; each refused entry on
// standard error.
std::vector<CustomParameter> userCustomParameters();

}  // namespace cli

#define DRIVANTA_CLI_COMMAND(var, name, usage, handler) static ::cli::Registration var(name, usage, handler)
