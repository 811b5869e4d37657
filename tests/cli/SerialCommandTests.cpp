// drivanta-cli over a serial line, as a user with a USB or Bluetooth adapter runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PtySimulator.h"
#include "tests/support/TestSupport.h"

TEST(SerialCommand, ScanShowsLiveValuesFromASerialAdapter) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  auto result = runProgram(cli(),
                           {"scan", "--serial", simulator.devicePath(), "--baud", "38400", "--pids", "0C", "--seconds",
                            "7", "--json"},
                           home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = jsonLines(result.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), nlohmann::json({{"event", "connected"}}));
  EXPECT_EQ(lines[1]["protocolName"], "CAN 11-Bit 500Kbps");
  int rpm = 0;
  for (const auto& line : lines) rpm += line["event"] == "reply" && line["pid"] == "0C" ? 1 : 0;
  EXPECT_GT(rpm, 0);
  EXPECT_EQ(lines.back(), nlohmann::json({{"event", "cancelled"}}));
}

TEST(SerialCommand, DtcReadsTheCodesOverTheLine) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  auto result = runProgram(cli(), {"dtc", "--serial", simulator.devicePath(), "--baud", "auto"}, home.root());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("stored trouble code"), std::string::npos) << result.out;
}

TEST(SerialCommand, RecordKeepsTheRepliesOfASerialScan) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  auto added = runProgram(cli(), {"cars", "add", "--name", "Serial logger"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  std::string carID = added.out.substr(0, added.out.find('\n'));
  auto result = runProgram(cli(), {"record", "--car", carID, "--serial", simulator.devicePath(), "--seconds", "7"},
                           home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("adapter ready, polling"), std::string::npos) << result.out;
  auto recorded = result.out.find("recorded ");
  ASSERT_NE(recorded, std::string::npos) << result.out;
  EXPECT_GT(std::stoul(result.out.substr(recorded + 9)), 0u) << result.out;
}

TEST(SerialCommand, ProblemsWithTheLineOrTheOptionsAreSaidPlainly) {
  TemporaryHome home;
  auto missing = (home.root() / "ttyUSB0").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status = 2;  // bad usage, unless the line itself failed
  };
  const Case cases[] = {
      {{"scan", "--serial", missing}, "no such device: " + missing + "; is the adapter plugged in?", 1},
      {{"dtc", "--serial", missing}, "no such device: " + missing, 1},
      {{"scan", "--serial", missing, "--host", "127.0.0.1"}, "--serial replaces --host and --port"},
      {{"scan", "--serial", missing, "--baud", "19200"}, "--baud takes 9600, 38400, 57600, 115200, 230400, 500000, or auto"},
      {{"scan", "--host", "127.0.0.1", "--port", "1", "--baud", "auto"}, "--baud goes with --serial"},
      {{"scan", "--serial", missing, "--device", "kestrix"}, "--serial works with the elm327 device only"},
      {{"record"}, "record needs --car CAR [--host H --port P | --serial DEVICE [--baud N|auto]]"},
  };
  for (const auto& c : cases) {
    auto result = runProgram(cli(), c.args, home.root());
    EXPECT_EQ(result.status, c.status) << c.message << " " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST(SerialCommand, AdaptersListsTheSerialDevicesAndMarksTheChosenOne) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  writeSettings(home, nlohmann::json{{"QuenmarshScanToolConnectionKey", "serial"},
                                     {"QuenmarshScanToolSerialDeviceKey", simulator.devicePath()},
                                     {"QuenmarshScanToolBaudRateKey", "auto"}}
                          .dump());
  auto json = runProgram(cli(), {"adapters", "--json"}, home.root());
  ASSERT_EQ(json.status, 0) << json.err;
  auto listing = nlohmann::json::parse(json.out);
  EXPECT_EQ(listing["settings"]["connection"], "serial");
  EXPECT_EQ(listing["settings"]["device"], simulator.devicePath());
  EXPECT_EQ(listing["settings"]["baudRate"], "auto");
  EXPECT_EQ(listing["settings"]["deviceListed"], false) << "a pseudo-terminal is no adapter port";
  for (const auto& device : listing["devices"]) {
    EXPECT_TRUE(std::filesystem::exists(device["path"].get<std::string>())) << device;
    EXPECT_EQ(device["selected"], false);
  }

  auto table = runProgram(cli(), {"adapters"}, home.root());
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Settings: connection serial, serial device " + simulator.devicePath() +
                           " (not listed above), auto baud"),
            std::string::npos)
      << table.out;
  for (const auto& device : listing["devices"]) {
    EXPECT_NE(table.out.find(device["path"].get<std::string>()), std::string::npos) << table.out;
  }
}

TEST(SerialCommand, AdaptersWithFreshSettingsSaysWifi) {
  TemporaryHome home;
  auto result = runProgram(cli(), {"adapters"}, home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Settings: connection wifi, serial device (none), 38400 baud"), std::string::npos)
      << result.out;
}
