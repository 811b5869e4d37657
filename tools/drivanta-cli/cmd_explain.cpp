// drivanta-cli explain: what trouble codes mean, from the trouble-code database.
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sensors/TroubleCodeDatabase.h"
#include "sensors/TroubleCodeExplanation.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

// "p0171" reads as "P0171"; none for text that is not a trouble code.
std::optional<std::string> normalisedTroubleCode(const std::string& text) {
  if (text.size() != 5) return std::nullopt;
  std::string code;
  for (char c : text) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (std::string("PCBU").find(code[0]) == std::string::npos) return std::nullopt;
  for (std::size_t i = 1; i < code.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(code[i]))) return std::nullopt;
  return code;
}

int explain(const std::vector<std::string>& args) {
  cli::Arguments arguments(args, {}, {"--json"});
  if (!arguments.ok()) return cli::fail(arguments.error());
  if (arguments.positional().empty()) return cli::fail("explain needs at least one trouble code, such as P0301");
  // The same copy in the documents folder that the trouble code screen reads.
  const auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
  const auto format = arguments.flag("--json") ? ExplanationFormat::Json : ExplanationFormat::Text;
  std::vector<std::string> codes;
  for (const auto& text : arguments.positional()) {
    auto code = normalisedTroubleCode(text);
    if (!code) return cli::fail("not a trouble code: \"" + text + "\" (a letter P, C, B or U and four hexadecimal digits, such as P0301)");
    codes.push_back(*code);
  }
  for (const auto& code : codes) std::fputs(explainTroubleCode(database, code, format).c_str(), stdout);
  return cli::kExitSuccess;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_explainCommand, "explain", "explain P0301 [P0420 ...] [--json]  (what trouble codes mean)",
                     explain);
