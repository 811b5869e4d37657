// drivanta-cli explain: the installed trouble-code database, the copy in the documents
// folder, and the refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Paths.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/troublecodes/FixtureDatabase.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ExplainCommand : public ::testing::Test {
 protected:
  TemporaryHome home;  // children inherit its XDG_DATA_HOME, so they install here
  ProgramResult explain(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"explain"};
    all.insert(all.end(), args.begin(), args.end());
    return runCli(home, all);
  }
};

TEST_F(ExplainCommand, PrintsOneJsonObjectPerCodeFromTheInstalledDatabase) {
  auto result = explain({"P0301", "P0420", "P9999", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;
  EXPECT_EQ(lines[0],
            R"({"code":"P0301","entries":[{"code":"P0301","manufacturer":"Generic","summary":"Cylinder 1 misfire detected"}]})");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["entries"][0]["summary"], "Catalyst system efficiency below threshold, bank 1");
  EXPECT_EQ(lines[2],
            R"({"code":"P9999","entries":[{"code":"P9999","manufacturer":"Unknown","summary":"No description available, code not in database."}]})");
  EXPECT_EQ(fileContent(home.documents() / "QuenmarshTroubleCodeDB.db"),
            fileContent(paths::resourceFolder() / "QuenmarshTroubleCodeDB.db"));
}

TEST_F(ExplainCommand, ReadsTheCopyInTheDocumentsFolderAsTheScreenDoes) {
  std::filesystem::create_directories(home.documents());
  makeThreeRowFixture(home.documents() / "QuenmarshTroubleCodeDB.db");
  auto result = explain({"P0301", "P0300"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "P0301\n"
            "  Generic: Cylinder 1 misfire detected\n"
            "  Ford: Ford's reading of cylinder 1 misfire\n"
            "  Honda: Honda's reading of cylinder 1 misfire\n"
            "P0300\n"
            "  Unknown: No description available, code not in database.\n");
}

TEST_F(ExplainCommand, RefusesMissingCodesAndUnknownOptions) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--json"}, {"P0301", "--yaml"}}) {
    auto result = explain(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("drivanta-cli: ", 0), 0u) << result.err;
    // Asked for JSON, the failure comes as JSON too; otherwise nothing is printed.
    std::string reason = result.err.substr(14, result.err.size() - 15);
    bool json = args.size() == 1 && args[0] == "--json";
    EXPECT_EQ(result.out, json ? "{\"event\":\"failed\",\"reason\":\"" + reason + "\"}\n" : "") << result.out;
  }
}

}  // namespace
