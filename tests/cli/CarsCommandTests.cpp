// drivanta-cli cars, run as a user runs it, against a temporary home.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Uuid.h"
#include "scantool/ScanToolResponse.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ReplyJournal.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TerminalProgram.h"
#include "tests/support/TestSupport.h"

namespace {

class CliCarsTest : public testing::Test {
 protected:
  ProgramResult cli(const std::vector<std::string>& args, const std::string& input = "") {
    return runCli(home, args, input);
  }
  nlohmann::json listed() {
    auto result = cli({"cars", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
  }
  std::filesystem::path documents() const { return home.documents(); }

  TemporaryHome home;  // the child inherits the temporary XDG_DATA_HOME
};

TEST_F(CliCarsTest, AddListAndRemoveACar) {
  EXPECT_EQ(listed(), nlohmann::json::array());
  auto added = cli({"cars", "add", "--name", "Blue \"van\"", "--year", "1996", "--make", "Ford", "--model", "Transit"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));
  ASSERT_TRUE(isCanonicalUUID(id)) << added.out;
  ASSERT_TRUE(std::filesystem::is_directory(documents() / id));
  std::ofstream(documents() / id / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json") << "[]";

  auto cars = listed();
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0]["car_id"], id);
  EXPECT_EQ(cars[0]["name"], "Blue \"van\"");
  EXPECT_EQ(cars[0]["year"], "1996");
  EXPECT_EQ(cars[0]["make"], "Ford");
  EXPECT_EQ(cars[0]["model"], "Transit");
  EXPECT_EQ(cars[0]["lastUpload"], nullptr);
  EXPECT_EQ(cars[0]["existsOnServer"], false);
  EXPECT_EQ(cars[0]["synchronized"], false);
  EXPECT_EQ(cars[0]["uploadFilesWaiting"], 1);
  EXPECT_EQ(cars[0]["vin"], nullptr);
  auto table = cli({"cars"});
  EXPECT_NE(table.out.find(id), std::string::npos);
  EXPECT_NE(table.out.find("1 upload file\n"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("VIN"), std::string::npos) << table.out;  // no column while no car has one
  std::istringstream lines(table.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(displayWidth(line), 80u) << line;

  auto removed = cli({"cars", "remove", id});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(std::filesystem::exists(documents() / id));
  EXPECT_EQ(listed(), nlohmann::json::array());
  EXPECT_EQ(cli({"cars", "remove", id}).status, 1);  // no longer there
}

TEST_F(CliCarsTest, AVinIsListedLastWhereACarHasOne) {
  ASSERT_EQ(cli({"cars", "add", "--name", "Van"}).status, 0);
  ASSERT_EQ(cli({"cars", "add", "--name", "Focus", "--vin", "1FADP3F29DL000001"}).status, 0);
  auto cars = listed();
  ASSERT_EQ(cars.size(), 2u);
  for (const auto& car : cars) {
    EXPECT_EQ(car["vin"], car["name"] == "Focus" ? nlohmann::json("1FADP3F29DL000001") : nlohmann::json(nullptr));
  }
  auto table = cli({"cars"});
  EXPECT_NE(table.out.find("WAITING          VIN\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("none             1FADP3F29DL000001\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("none             -\n"), std::string::npos) << table.out;
}

TEST_F(CliCarsTest, RemovingACarWithWaitingRepliesAsksFirst) {
  auto added = cli({"cars", "add", "--name", "Van"});
  ASSERT_EQ(added.status, 0) << added.err;
  std::string id = added.out.substr(0, 36);
  std::ofstream(documents() / id / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json") << "[{},{}]";

  // Without a terminal nobody can confirm: a pipe's "yes" is not taken for the user's.
  for (const char* piped : {"", "no\n", "yes\n"}) {
    auto unconfirmed = cli({"cars", "remove", id}, piped);
    EXPECT_EQ(unconfirmed.status, 2) << piped;
    EXPECT_NE(unconfirmed.err.find("Van has 2 recorded replies not yet uploaded"), std::string::npos) << unconfirmed.err;
    EXPECT_NE(unconfirmed.err.find("pass --yes to remove the car"), std::string::npos) << unconfirmed.err;
    EXPECT_TRUE(std::filesystem::exists(documents() / id));
  }
  TerminalSession declining;
  declining.typed = "no\n";
  EXPECT_EQ(runInTerminal(::cli(), {"cars", "remove", id}, declining).status, 1);
  EXPECT_EQ(listed().size(), 1u);
  TerminalSession confirming;
  confirming.typed = "yes\n";
  auto removed = runInTerminal(::cli(), {"cars", "remove", id}, confirming);
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_NE(removed.output.find("Type yes to remove: "), std::string::npos) << removed.output;
  EXPECT_FALSE(std::filesystem::exists(documents() / id));

  auto again = cli({"cars", "add", "--name", "Van"});
  std::string other = again.out.substr(0, 36);
  std::ofstream(documents() / other / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json") << "[{}]";
  EXPECT_EQ(cli({"cars", "remove", other, "--yes"}).status, 0);
  EXPECT_EQ(listed(), nlohmann::json::array());
}

// A car is named by its identifier, a unique start of it (any case) or its exact name.
TEST_F(CliCarsTest, ACarIsNamedByAPrefixOfItsIdOrItsName) {
  std::vector<std::string> ids;
  for (const char* name : {"Van", "Blue Van", "Vanessa's car with a name far too long for a table column"}) {
    auto added = cli({"cars", "add", "--name", name});
    ASSERT_EQ(added.status, 0) << added.err;
    ids.push_back(added.out.substr(0, 36));
  }
  // Not a terminal: names are never cut. In a narrow terminal they give way; a wide one shows them whole.
  EXPECT_NE(cli({"cars"}).out.find("  Vanessa's car with a name far too long for a table column  "), std::string::npos);
  TerminalSession narrow;
  narrow.columns = 80;
  auto cut = runInTerminal(::cli(), {"cars"}, narrow);
  EXPECT_NE(cut.output.find("Vanessa's ca\xE2\x80\xA6"), std::string::npos) << cut.output;
  std::istringstream lines(cut.output);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(displayWidth(line), 81u) << line;  // with its \r
  TerminalSession wide;
  wide.columns = 160;
  EXPECT_NE(runInTerminal(::cli(), {"cars"}, wide).output.find("far too long for a table column"),
            std::string::npos);

  // By exact name (not "Van" inside "Blue Van"), by a start of the id in lower case.
  std::string prefix = ids[1].substr(0, 8);
  for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool distinct = ids[0].substr(0, 8) != ids[1].substr(0, 8) && ids[2].substr(0, 8) != ids[1].substr(0, 8);
  ASSERT_TRUE(distinct) << "random identifiers that share 8 digits";
  EXPECT_EQ(cli({"cars", "remove", "Van"}).status, 0);
  EXPECT_EQ(cli({"cars", "remove", prefix}).status, 0);
  auto left = listed();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["car_id"], ids[2]);
  auto none = cli({"cars", "remove", "Blue Van"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("not a car identifier, the start of one or a car's name: Blue Van"), std::string::npos);
  ASSERT_EQ(cli({"cars", "add", "--name", "Twin"}).status, 0);
  ASSERT_EQ(cli({"cars", "add", "--name", "Twin"}).status, 0);
  auto twins = cli({"cars", "remove", "Twin"});
  EXPECT_EQ(twins.status, 2);
  EXPECT_NE(twins.err.find("Twin names 2 cars"), std::string::npos) << twins.err;
  EXPECT_EQ(listed().size(), 3u);
}

TEST_F(CliCarsTest, RefusedInputChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"cars", "add"}, "Car must have a name"},
      {{"cars", "add", "--name", "", "--year", "1980"}, "Car must have a name"},
      {{"cars", "add", "--name", "Old", "--year", "1995"}, "Car year must be after 1996"},
      {{"cars", "add", "--name", "Old", "--year", "abc"}, "Car year must be after 1996"},
      {{"cars", "add", "--name"}, "--name needs a value"},
      {{"cars", "add", "--name", "X", "--colour", "red"}, "unknown option --colour"},
      {{"cars", "remove", "../../victim"}, "not a car identifier"},
      {{"cars", "remove", "0f8fad5b-d9cb-469f-a165-70867728950e"}, "not a car identifier"},
      {{"cars", "remove"}, "one car identifier"},
      {{"cars", "rename"}, "unknown cars command"},
  };
  std::filesystem::create_directories(home.root() / "victim");
  for (const auto& c : cases) {
    auto result = cli(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(std::filesystem::exists(home.root() / "victim"));
  EXPECT_EQ(listed(), nlohmann::json::array());
}

// The store as the window uses it, and drivanta-cli commands, on one car archive.
TEST_F(CliCarsTest, EveryProgramsChangesMergeIntoTheOneArchive) {
  auto& store = CarObjectCacheManager::defaultCacheManager();
  store.resetForTesting();
  auto mine = CarObject::newCar();
  mine->setName("Window car");
  store.addCar(mine);
  ASSERT_TRUE(store.persistArchive());

  auto added = cli({"cars", "add", "--name", "CLI car"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string cliID = added.out.substr(0, 36);
  mine->setName("Renamed in the window");
  ASSERT_TRUE(store.persistArchive());  // the window's list never held the CLI's car
  auto cars = listed();
  ASSERT_EQ(cars.size(), 2u) << cars;
  EXPECT_EQ(cars[0]["name"], "Renamed in the window");
  EXPECT_EQ(cars[1]["car_id"], cliID);
  EXPECT_EQ(store.cars().size(), 2u) << "the other program's car comes into the window's list";

  ASSERT_EQ(cli({"cars", "remove", *mine->carID(), "--yes"}).status, 0);
  ASSERT_TRUE(store.persistArchive());
  ASSERT_EQ(listed().size(), 1u) << "a car removed meanwhile came back";
  EXPECT_EQ(store.cars().size(), 1u);
  store.resetForTesting();

  // Eight commands at once: none loses another's car.
  std::vector<std::unique_ptr<ChildProcess>> adders;
  for (int i = 0; i < 8; ++i) {
    adders.push_back(std::make_unique<ChildProcess>(
        ::cli(), std::vector<std::string>{"cars", "add", "--name", "Car " + std::to_string(i)},
        home.root()));
  }
  for (auto& adder : adders) EXPECT_EQ(adder->wait(std::chrono::seconds(30)), 0) << adder->standardError();
  EXPECT_EQ(listed().size(), 9u);
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(CliCarsTest, DeeplyNestedOrForeignJsonOnDiskIsRefusedWithAMessage) {
  auto added = cli({"cars", "add", "--name", "Van"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string id = added.out.substr(0, 36);
  const auto folder = documents() / id;
  std::filesystem::create_directories(home.root() / "config" / "Drivanta");
  ASSERT_TRUE(writeFileAtomically(home.root() / "config" / "Drivanta" / "settings.json",
                                  "{\"a\":" + nestedArrays(100000) + "}"));
  ScanToolResponse reply;
  reply.setMode(0x41);
  reply.setPid(0x0C);
  reply.setData(Bytes{0x1A, 0xF8});
  const std::string good = reply.proxyForJson().dump();
  auto later = reply.proxyForJson();  // a reply of its own: the history knows a reply by its time
  later["timestamp"] = reply.timestamp() + 0.5;
  // Each line's checksum is right: only what it holds is wrong.
  ASSERT_TRUE(writeFileAtomically(folder / "ScanToolResponseJournal-1-0000000a.log",
                                  replyJournalLineOfText(good) +
                                      replyJournalLineOfText("{\"a\":" + nestedArrays(200000) + "}") +
                                      replyJournalLineOfText("{\"hello\":\"world\"}") +
                                      replyJournalLineOfText(later.dump())));
  const auto deepUpload = folder / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json";
  ASSERT_TRUE(writeFileAtomically(deepUpload, nestedArrays(300000)));

  auto set = cli({"config", "set", "scanner.port", "35001", "--verbose"});
  EXPECT_EQ(set.status, 0) << set.err.substr(0, 2000);
  EXPECT_NE(set.err.find("settings.json is damaged (nested deeper than"), std::string::npos) << set.err.substr(0, 2000);
  EXPECT_TRUE(std::filesystem::exists(home.root() / "config" / "Drivanta" / "settings.json.unreadable"));

  ASSERT_EQ(listed().size(), 1u);
  std::vector<std::filesystem::path> recovered;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (entry.path() != deepUpload && name.ends_with(".json")) recovered.push_back(entry.path());
  }
  ASSERT_EQ(recovered.size(), 1u) << "the journal's good replies, in one upload file";
  EXPECT_EQ(nlohmann::json::parse(readTextFile(recovered[0]).value_or("")).size(), 2u);

  auto exported = cli({"export", "--car", id, "--json"});
  EXPECT_EQ(exported.status, 1);
  EXPECT_NE(exported.err.find("not a list of recorded replies (nested deeper than"), std::string::npos) << exported.err;
  EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 2) << exported.out;
}

// Numbers a made-up upload file holds beyond what their fields can take are checked
// before they are converted: such a reply is left out, the others are exported.
TEST_F(CliCarsTest, ExportLeavesOutRepliesWithNumbersOutOfRange) {
  auto added = cli({"cars", "add", "--name", "Van"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string id = added.out.substr(0, 36);
  ScanToolResponse reply;
  reply.setMode(0x41);
  reply.setPid(0x0C);
  reply.setData(Bytes{0x1A, 0xF8});
  auto inRange = reply.proxyForJson();
  inRange["timestamp"] = 1800000000.5;
  nlohmann::ordered_json replies = nlohmann::ordered_json::array();
  for (const auto& [member, value] : std::vector<std::pair<const char*, nlohmann::ordered_json>>{
           {"timestamp", 1e300}, {"timestamp", -5.0}, {"pid", 1ull << 40}, {"service", 1ull << 33}}) {
    auto outOfRange = inRange;
    outOfRange[member] = value;
    replies.push_back(outOfRange);
  }
  replies.push_back(inRange);
  ASSERT_TRUE(writeFileAtomically(documents() / id / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json",
                                  replies.dump()));
  auto exported = cli({"export", "--car", id, "--json"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  auto rows = nlohmann::json::parse(exported.out);  // one line: one measurement
  EXPECT_EQ(rows["time"], "2027-01-15T08:00:00.500Z");
}

// A car folder whose car the archive lost (another program's old list written over it,
// say) is still a car: its journal's replies are recovered and listed under it.
TEST_F(CliCarsTest, AJournalInAFolderWithoutACarIsRecoveredAsACar) {
  const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  std::filesystem::create_directories(documents() / id);
  ScanToolResponse reply;
  reply.setMode(0x41);
  reply.setPid(0x0D);
  reply.setData(Bytes{0x32});
  ASSERT_TRUE(writeFileAtomically(documents() / id / "ScanToolResponseJournal.log",
                                  replyJournalLineOfText(reply.proxyForJson().dump())));
  ASSERT_EQ(cli({"cars", "add", "--name", "Van"}).status, 0);  // an archive that does not list it

  auto cars = listed();
  ASSERT_EQ(cars.size(), 2u) << cars;
  EXPECT_EQ(cars[0]["car_id"], id);
  EXPECT_EQ(cars[0]["name"], "Recovered car 0F8FAD5B");
  EXPECT_EQ(cars[0]["existsOnServer"], false);
  EXPECT_EQ(cars[0]["uploadFilesWaiting"], 1);
  EXPECT_EQ(cars[1]["name"], "Van");
}

}  // namespace
