// The database that the build generates from resources/troublecodes/.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>

#include "platform/Paths.h"
#include "sensors/TroubleCodeDatabase.h"

namespace {

// The file in the resource folder, under the name the program's own reader declares, so these
// tests and the program agree on it.
std::filesystem::path generatedDatabase() {
  return paths::resourceFolder() / TroubleCodeDatabase::kTroubleCodeDatabaseFilename;
}

// Every result row of a query, each column as text.
std::vector<std::vector<std::string>> query(const std::string& sql) {
  // A failed open or prepare gives no rows and no error, so callers must check the size before
  // they index into the result. Read-only mode also keeps a missing database from being created as
  // an empty file.
  sqlite3* db = nullptr;
  std::vector<std::vector<std::string>> rows;
  if (sqlite3_open_v2(generatedDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          auto text = sqlite3_column_text(statement, i);
          // SQL NULL comes back as a null pointer, which a std::string cannot be built from; it is
          // turned into the word NULL.
          row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
      }
    }
    // Finalizing a null statement does nothing, so this also covers a failed prepare.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

// Checks the schema through SQLite's own descriptions of it. The order of the columns matters as
// much as their names, because rows are read by position. The size checks are ASSERTs since the
// lines after them index into the result.
TEST(GeneratedTroubleCodeDatabase, HasTheTableWithTheColumnsReadByPositionAndAnIndexOnCode) {
  ASSERT_TRUE(std::filesystem::is_regular_file(generatedDatabase())) << generatedDatabase();
  // cid, name, type, notnull, default, pk
  auto columns = query("PRAGMA table_info(dtc_diagnostictroublecode)");
  ASSERT_EQ(columns.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"id", "INTEGER"}, {"code", "TEXT"}, {"system", "TEXT"}, {"manufacturer", "TEXT"}, {"summary", "TEXT"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // cid is the column's position counted from 0, so code must be 1 and summary 4.
    EXPECT_EQ(columns[i][0], std::to_string(i));
    EXPECT_EQ(columns[i][1], expected[i].first);
    EXPECT_EQ(columns[i][2], expected[i].second);
  }
  auto indexes = query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'dtc_diagnostictroublecode'");
  // An INTEGER PRIMARY KEY is the rowid itself and needs no index, so id adds none to this count.
  ASSERT_EQ(indexes.size(), 1u);
  auto indexed = query("PRAGMA index_info(" + indexes[0][0] + ")");
  ASSERT_EQ(indexed.size(), 1u);
  // index_info gives the rank in the index, the column's position in the table and its name, so
  // [2] is the name.
  EXPECT_EQ(indexed[0][2], "code");
  auto plan = query("EXPLAIN QUERY PLAN SELECT * FROM dtc_diagnostictroublecode WHERE code = 'P0301'");
  ASSERT_FALSE(plan.empty());
  // The last column of the plan is its readable text. SELECT * needs columns the index lacks, so
  // the wording is USING INDEX and not USING COVERING INDEX; a full scan would name no index.
  EXPECT_NE(plan[0].back().find("USING INDEX"), std::string::npos) << plan[0].back();
}

// Goes through the whole table by position: 1 is code, 2 system, 3 manufacturer, 4 summary. An
// empty result would skip the loop, but the counts at the end would then be 0 and fail.
TEST(GeneratedTroubleCodeDatabase, EveryRowIsWellFormedAndOnlyOncePerManufacturer) {
  // A letter, a digit from 0 to 3 and three upper-case hex digits: P2A05 fits, while P4301 and
  // p0301 do not. regex_match() compares the whole text, so extra characters fail too.
  const std::regex code("[PCBU][0-3][0-9A-F]{3}");
  const std::map<char, std::string> systems = {{'P', "Powertrain"}, {'C', "Chassis"}, {'B', "Body"}, {'U', "Network"}};
  std::set<std::string> seen;
  std::map<char, int> generic;
  for (const auto& row : query("SELECT * FROM dtc_diagnostictroublecode ORDER BY id")) {
    SCOPED_TRACE(row[1]);
    // An ASSERT, because systems.at() below throws for a letter that is not in the map.
    ASSERT_TRUE(std::regex_match(row[1], code));
    EXPECT_EQ(row[2], systems.at(row[1][0]));
    EXPECT_FALSE(row[3].empty());
    EXPECT_FALSE(row[4].empty());
    // The key joins manufacturer and code, so "Ford P0301" and "Generic P0301" may both exist, but
    // a second "Ford P0301" makes insert() report false.
    EXPECT_TRUE(seen.insert(row[3] + " " + row[1]).second) << "twice for " << row[3];
    // Counts the generic codes by first letter; P0301 adds one to 'P'.
    if (row[3] == "Generic") ++generic[row[1][0]];
  }
  // A family rule that silently stopped expanding would take hundreds of codes with it.
  EXPECT_GT(generic['P'], 1700);
  EXPECT_GT(generic['U'], 150);
}

// Looks codes up through TroubleCodeDatabase, as the program does, instead of through query().
// Many cases sit at the ends of a numbered run, where a wrong start or length shows first: P0301
// must say cylinder 1 and P0312 cylinder 12. Others pair the banks, such as P0420 for bank 1 and
// P0430 for bank 2.
TEST(GeneratedTroubleCodeDatabase, ExplainsWellKnownCodesAndTheEndsOfEachFamily) {
  TroubleCodeDatabase database(generatedDatabase());
  // The summaries are compared in full, so rewording one in the resources means changing it here
  // as well.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"P0300", "Random or multiple cylinder misfire detected"},
      {"P0301", "Cylinder 1 misfire detected"},
      {"P0312", "Cylinder 12 misfire detected"},
      {"P0420", "Catalyst system efficiency below threshold, bank 1"},
      {"P0430", "Catalyst system efficiency below threshold, bank 2"},
      {"P0171", "Mixture too lean (fuel trim cannot add enough fuel), bank 1"},
      {"P0175", "Mixture too rich (fuel trim cannot take away enough fuel), bank 2"},
      {"P0442", "Evaporative emission (EVAP) system: small leak detected"},
      {"P0101", "Mass or volume air flow sensor \"A\": reading implausible or outside its expected range (range/performance)"},
      {"P0130", "Oxygen sensor, bank 1 sensor 1: circuit fault"},
      {"P0135", "Oxygen sensor, bank 1 sensor 1: heater circuit fault"},
      {"P0167", "Oxygen sensor, bank 2 sensor 3: heater circuit fault"},
      {"P0201", "Cylinder 1 fuel injector: circuit fault or open"},
      {"P0296", "Cylinder 12 contribution or balance fault (cylinder does not deliver its share)"},
      {"P0362", "Ignition coil \"L\": primary or secondary circuit fault"},
      {"P0986", "Shift solenoid \"E\": control circuit voltage high"},
      {"P2A05", "Oxygen sensor, bank 2 sensor 3: circuit range or performance problem"},
      {"P0A0F", "Engine failed to start (hybrid system could not start the engine)"},
      {"P3496", "Cylinder 12 exhaust valve control: circuit voltage high"},
      {"U0001", "High speed CAN communication bus: fault"},
      {"U0072", "Vehicle communication bus \"E\": (-) line shorted to the (+) line"},
      {"U0073", "Control module communication bus \"A\" off (module stopped talking on the bus)"},
      {"U0100", "Lost communication with the engine or powertrain control module \"A\": no messages received from it"},
      {"U0121", "Lost communication with the anti-lock brake system (ABS) control module: no messages received from it"},
      {"U0315", "Software incompatible with the anti-lock brake system (ABS) control module"},
      {"U0415", "Invalid data received from the anti-lock brake system (ABS) control module"},
  };
  for (const auto& [code, summary] : cases) {
    SCOPED_TRACE(code);
    // Comparing whole vectors also requires exactly one entry: a manufacturer's own reading of one
    // of these codes would fail the case.
    EXPECT_EQ(database.entriesForTroubleCode(code),
              (std::vector<TroubleCodeEntry>{{code, "Generic", summary}}));
  }
  // Codes we are not sure of stay out and show the fallback.
  EXPECT_EQ(database.entriesForTroubleCode("P0364").front().manufacturer, "Unknown");
}

}  // namespace
