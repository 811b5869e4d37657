// dtc-dbgen, run as a program: the database it makes from a source text, and its refusals.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/troublecodes/FixtureDatabase.h"

namespace {

std::filesystem::path generator() { return toolsFolder() / "dtc-dbgen" / "dtc-dbgen"; }

class Generator : public ::testing::Test {
 protected:
  TemporaryHome home;
  std::filesystem::path output = home.root() / "out.db";

  ProgramResult generate(const std::string& source) {
    writeFile(home.root() / "codes.dtc", source);
    return runProgram(generator(), {output.string(), (home.root() / "codes.dtc").string()}, home.root());
  }
  std::vector<std::string> rows() {
    std::vector<std::string> all;
    sqlite3* db = nullptr;
    sqlite3_open_v2(output.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, code, system, manufacturer, summary FROM dtc_diagnostictroublecode", -1,
                       &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < 5; ++i)
        row += std::string(i ? "|" : "") + reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      all.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return all;
  }
};

TEST_F(Generator, ExpandsFamiliesInOrder) {
  auto result = generate(R"(# a comment
list two = circuit low | circuit high
P0171 single code
family
  text Sensor {item}: {kind}
  kinds fault | @two
  P0108 A
  + B
end
family
  text Cylinder {item} misfire
  P0311 1..2
end
family
  text {kind} the {item}
  kinds lost | bad data from
  apart 100
  U0199 door A
  + door B
end
family
  text O2 {item}
  count hex
  U3FFE A..B
end
manufacturer Ford
P0171 Ford's own reading
)");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "1|P0171|Powertrain|Generic|Single code",
                        "2|P0108|Powertrain|Generic|Sensor A: fault",
                        "3|P0109|Powertrain|Generic|Sensor A: circuit low",
                        "4|P0110|Powertrain|Generic|Sensor A: circuit high",
                        "5|P0111|Powertrain|Generic|Sensor B: fault",
                        "6|P0112|Powertrain|Generic|Sensor B: circuit low",
                        "7|P0113|Powertrain|Generic|Sensor B: circuit high",
                        "8|P0311|Powertrain|Generic|Cylinder 1 misfire",
                        "9|P0312|Powertrain|Generic|Cylinder 2 misfire",
                        "10|U0199|Network|Generic|Lost the door A",
                        "11|U0299|Network|Generic|Bad data from the door A",
                        "12|U0200|Network|Generic|Lost the door B",
                        "13|U0300|Network|Generic|Bad data from the door B",
                        "14|U3FFE|Network|Generic|O2 A",
                        "15|U3FFF|Network|Generic|O2 B",
                        "16|P0171|Powertrain|Ford|Ford's own reading",
                    }));
}

TEST_F(Generator, RejectsMistakesWithTheirPlaceAndWritesNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"P0171 one\n\nP0171 two\n", "codes.dtc:3: P0171 for Generic already made at"},
      {"family\n text x {item}\n P0300 1..3\nend\nP0301 again\n", "codes.dtc:5: P0301 for Generic already made"},
      {"family\n text x {item}\n P0A00 1..2\nend\n", "needs \"count hex\""},
      {"family\n text x {item}\n P3998 1..3\nend\n", "runs past the last code"},
      {"family\n text x {item}\n + A\nend\n", "needs an item with a code"},
      {"family\n text x {item}: {kind}\n kinds @nothing\n P0100 A\nend\n", "unknown list nothing"},
      {"family\n text x {item}\n kinds a | b\n P0100 A\nend\n", "exactly when it has kinds"},
      {"family\n text x {item}\n P0100 A\n", "family without end"},
      {"P0171 " + std::string(141, 'x') + "\n", "longer than 140"},
      {"P0171 tab\there\n", "not plain printable text"},
      {"P4000 beyond the two bits of the letter\n", "not a code, list, family or manufacturer line"},
      {"p0171 lower case\n", "not a code"},
      {"P0171\n", "P0171 has no summary"},
  };
  for (const auto& [source, message] : cases) {
    SCOPED_TRACE(source);
    auto result = generate(source);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
