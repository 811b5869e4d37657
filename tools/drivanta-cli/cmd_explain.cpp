// drivanta-cli explain: what trouble codes mean, from the trouble-code database.
#include <cstdio>
#include <string>
#include <vector>

#include "sensors/TroubleCodeDatabase.h"
#include "sensors/TroubleCodeExplanation.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

int explain(const std::vector<std::string>& args) {
  cli::Arguments arguments(args, {}, {"--json"});
  if (!arguments.ok()) return cli::fail(arguments.error());
  if (arguments.positional().empty()) return cli::fail("explain needs at least one trouble code, such as P0301");
  // The same copy in the documents folder that the trouble code screen reads.
  const auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
  const auto format = arguments.flag("--json") ? ExplanationFormat::Json : ExplanationFormat::Text;
  for (const auto& code : arguments.positional())
    std::fputs(explainTroubleCode(database, code, format).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_explainCommand, "explain", "explain P0301 [P0420 ...] [--json]  (what trouble codes mean)",
                     explain);
