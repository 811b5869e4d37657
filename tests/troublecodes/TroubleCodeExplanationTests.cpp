/*
 * Pins the exact output of formatTroubleCodeExplanation and explainTroubleCode, which tools may
 * read line by line. The JSON tests hand entries straight to the formatter, while the text test
 * goes through a fixture database and so covers look-up and formatting together.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sensors/TroubleCodeExplanation.h"
#include "tests/support/TestSupport.h"
#include "tests/troublecodes/FixtureDatabase.h"

namespace {

TEST(TroubleCodeExplanation, JsonIsOneObjectOnOneLineWithKeysInOrder) {
  EXPECT_EQ(formatTroubleCodeExplanation("P0301", {{"P0301", "Generic", "Cylinder 1 misfire detected"}},
                                         ExplanationFormat::Json),
            "{\"code\":\"P0301\",\"entries\":[{\"code\":\"P0301\",\"manufacturer\":\"Generic\","
            "\"summary\":\"Cylinder 1 misfire detected\"}]}\n");
}

// The code holds a quote, a newline and the byte FF, which never occurs in UTF-8. The first two
// must come back unchanged after parsing, and the bad byte must become U+FFFD, written EF BF BD,
// instead of making the formatter throw.
TEST(TroubleCodeExplanation, JsonEscapesQuotesAndSurvivesTextThatIsNotUtf8) {
  std::string line = formatTroubleCodeExplanation(
      "P0\"3\n\xff", {{"P0\"3\n\xff", "Unknown", "No description available, code not in database."}},
      ExplanationFormat::Json);
  // The newline inside the code must be escaped, so the first real newline is the one that ends
  // the line.
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  auto parsed = nlohmann::json::parse(line);
  EXPECT_EQ(parsed["code"], "P0\"3\n\xEF\xBF\xBD");
  EXPECT_EQ(parsed["entries"][0]["manufacturer"], "Unknown");
}

TEST(TroubleCodeExplanation, TextGivesTheCodeThenOneLinePerEntry) {
  TemporaryHome home;
  makeThreeRowFixture(home.root() / "codes.db");
  TroubleCodeDatabase database(home.root() / "codes.db");
  EXPECT_EQ(explainTroubleCode(database, "P0301", ExplanationFormat::Text),
            "P0301\n"
            "  Generic: Cylinder 1 misfire detected\n"
            "  Ford: Ford's reading of cylinder 1 misfire\n"
            "  Honda: Honda's reading of cylinder 1 misfire\n");
  EXPECT_EQ(explainTroubleCode(database, "P0420", ExplanationFormat::Text),
            "P0420\n  Unknown: No description available, code not in database.\n");
}

}  // namespace
