// The simulated car on its own: profiles, the engine model and the trouble-code memory.
#include <gtest/gtest.h>

#include "sensors/Sensor.h"
#include "tests/support/Elm327Simulator.h"
#include "tools/simcar/CarProfile.h"
#include "tools/simcar/EngineModel.h"
#include "tools/simcar/PidValues.h"
#include "tools/simcar/SimulatedCar.h"

using namespace simcar;

namespace {

const char* kSmallCar = R"({"protocol": "6", "ecus": [{"pids": ["01", "05", "0C", "0D", "1C", "21", "4E"],
                            "fixed": {"1C": "06"}, "storedCodes": ["P0133"], "pendingCodes": ["P0171"],
                            "permanentCodes": ["P0420"]}]})";

std::string withEcu(const std::string& ecuFields) { return R"({"ecus": [{)" + ecuFields + "}]}"; }

}  // namespace

TEST(CarProfile, ShippedProfilesLoad) {
  for (const char* name : {"can11-500k", "can11-two-ecus", "iso9141-kline", "can29-500k", "can11-diesel-c4"}) {
    CarProfile car = loadCarProfile(Elm327Simulator::profile(name));
    EXPECT_FALSE(car.ecus.empty()) << name;
    EXPECT_FALSE(car.name.empty()) << name;
  }
}

TEST(CarProfile, RejectsMistakesWithAUsefulMessage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "not valid JSON"},
      {R"({"ecus": [], "colour": "red"})", "unknown key \"colour\""},
      {R"({"protocol": 13, "ecus": [{"pids": ["0C"]}]})", "protocol"},
      {R"({"protocol": "G", "ecus": [{"pids": ["0C"]}]})", "protocol"},
      {R"({"ecus": []})", "one to eight control units"},
      {withEcu(R"("pids": ["0G"])"), "\"0G\" is not a hexadecimal number"},
      {withEcu(R"("pids": ["C"])"), "two hexadecimal digits"},
      {withEcu(R"("pids": ["20"])"), "bitmap PIDs"},
      {withEcu(R"("pids": ["1D"])"), "PID 1D has no modelled value"},
      {withEcu(R"("pids": ["0C"], "fixed": {"1C": "06"})"), "PID is not in pids"},
      {withEcu(R"("pids": ["1C"], "fixed": {"1C": "01 02 03 04 05"})"), "one to four bytes"},
      {withEcu(R"("pids": ["0C"], "storedCodes": ["X0133"])"), "not like P0133"},
      {withEcu(R"("pids": ["0C"], "storedCodes": ["P4133"])"), "not like P0133"},
      {withEcu(R"("pids": ["0C"], "address": "800")"), "does not fit"},
      {withEcu(R"("pids": ["0C"], "speed": 3)"), "unknown key \"speed\""},
      {R"({"ecus": [{"pids": ["0C"]}, {"pids": ["0D"], "address": "7E8"}]})", "used twice"},
      {R"({"vin": "SHORT", "ecus": [{"pids": ["0C"]}]})", "17 letters and digits"},
      {withEcu(R"("pids": ["0C"], "calibrationIds": ["ABCDEFGHIJKLMNOPQ"])"), "1 to 16 characters"},
      {withEcu(R"("pids": ["0C"], "cvns": ["12 34 56"])"), "four bytes"},
      {withEcu(R"("pids": ["0C"], "ecuName": "ENGINE-Control")"), "an acronym of up to 4 characters"},
      {withEcu(R"("pids": ["0C"], "ecuName": "ECM")"), "an acronym of up to 4 characters"},
      {withEcu(R"("pids": ["0C"], "incompleteMonitors": "01 02")"), "needs one byte"},
      {R"({"engine": {"idleRpm": 50}, "ecus": [{"pids": ["0C"]}]})", "engine.idleRpm"},
      {R"({"engine": {"idleRpm": "fast"}, "ecus": [{"pids": ["0C"]}]})", "must be a number"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      parseCarProfile(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ProfileError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(loadCarProfile("/nonexistent/car.json"), ProfileError);
}

TEST(CarProfile, DefaultAddressesFollowTheBus) {
  auto two = [](const char* protocol) {
    return parseCarProfile(std::string(R"({"protocol": )") + protocol + R"(, "ecus": [{"pids": ["0C"]}, {"pids": ["0C"]}]})");
  };
  EXPECT_EQ(two("6").ecus[1].address, 0x7E9u);
  EXPECT_EQ(two("\"7\"").ecus[0].address, 0x18DAF110u);
  EXPECT_EQ(two("\"7\"").ecus[1].address, 0x18DAF118u);
  EXPECT_EQ(two("3").ecus[1].address, 0x18u);
}

TEST(TroubleCodes, TextAndTwoBytesRoundTrip) {
  const std::vector<std::pair<std::string, std::uint16_t>> cases = {
      {"P0133", 0x0133}, {"P0420", 0x0420}, {"C0035", 0x4035}, {"B1234", 0x9234}, {"U0100", 0xC100}, {"P3FFF", 0x3FFF}};
  for (const auto& [text, code] : cases) {
    EXPECT_EQ(parseTroubleCode(text), code) << text;
    EXPECT_EQ(troubleCodeText(code), text);
  }
  EXPECT_EQ(parseTroubleCode("p0133"), 0x0133);
}

TEST(EngineModel, ValuesStayRealisticWhileIdlingRevvingAndDriving) {
  EngineProfile profile;
  EngineModel engine(profile, 42);
  double lastCoolant = -100, minRpm = 1e9, maxRpm = 0, maxSpeed = 0;
  bool stood = false;
  for (double t = 0; t <= 3600; t += 0.25) {
    EngineState s = engine.stateAt(t);
    ASSERT_TRUE(s.running);
    EXPECT_GE(s.rpm, 550);
    EXPECT_LE(s.rpm, 4500);
    EXPECT_GE(s.speedKmh, 0);
    EXPECT_LE(s.speedKmh, profile.cruiseKmh + 15);
    EXPECT_GT(s.mafGramsPerSecond, 1);
    EXPECT_LT(s.mafGramsPerSecond, 80);
    EXPECT_GE(s.throttlePct, 10);
    EXPECT_LE(s.throttlePct, 60);
    EXPECT_GE(s.loadPct, 0);
    EXPECT_LE(s.loadPct, 100);
    EXPECT_GE(s.supplyVolts, 13.4);
    EXPECT_LE(s.supplyVolts, 14.2);
    EXPECT_GE(s.coolantC, lastCoolant) << "coolant cools down at " << t;
    lastCoolant = s.coolantC;
    minRpm = std::min(minRpm, s.rpm);
    maxRpm = std::max(maxRpm, s.rpm);
    maxSpeed = std::max(maxSpeed, s.speedKmh);
    stood = stood || s.speedKmh == 0;
  }
  EXPECT_LT(minRpm, 900);   // idling
  EXPECT_GT(maxRpm, 2200);  // revving and pulling away
  EXPECT_GT(maxSpeed, profile.cruiseKmh - 10);
  EXPECT_TRUE(stood);
  EXPECT_NEAR(engine.stateAt(0).coolantC, profile.ambientC, 0.01);
  EXPECT_NEAR(lastCoolant, 90, 1);
}

TEST(EngineModel, IgnitionOnBeforeTheEngineStarts) {
  EngineProfile profile;
  profile.startAfterSeconds = 30;
  EngineModel engine(profile, 1);
  EngineState before = engine.stateAt(10);
  EXPECT_FALSE(before.running);
  EXPECT_EQ(before.rpm, 0);
  EXPECT_NEAR(before.supplyVolts, 12.6, 0.1);
  EXPECT_TRUE(engine.stateAt(31).running);
  EXPECT_GT(engine.stateAt(31).rpm, 500);
}

TEST(EngineModel, TheSeedAloneDecides) {
  EngineProfile profile;
  EngineModel a(profile, 5), b(profile, 5), c(profile, 6);
  bool differs = false;
  for (double t = 0; t < 300; t += 1.7) {
    EXPECT_EQ(a.stateAt(t).rpm, b.stateAt(t).rpm);
    EXPECT_EQ(a.stateAt(t).speedKmh, b.stateAt(t).speedKmh);
    differs = differs || a.stateAt(t).rpm != c.stateAt(t).rpm;
  }
  EXPECT_TRUE(differs);
}

TEST(PidValues, ScaledAsObdDefines) {
  EngineState s;
  s.rpm = 780;
  s.coolantC = 90;
  s.speedKmh = 57;
  s.mafGramsPerSecond = 4.5;
  s.supplyVolts = 13.9;
  DiagnosticState d;
  d.milOn = true;
  d.storedCodeCount = 3;
  EXPECT_EQ(*encodePid(0x0C, s, d), (ByteList{0x0C, 0x30}));
  EXPECT_EQ(*encodePid(0x05, s, d), (ByteList{0x82}));
  EXPECT_EQ(*encodePid(0x0D, s, d), (ByteList{57}));
  EXPECT_EQ(*encodePid(0x10, s, d), (ByteList{0x01, 0xC2}));
  EXPECT_EQ(*encodePid(0x42, s, d), (ByteList{0x36, 0x4C}));
  EXPECT_EQ(encodePid(0x01, s, d)->at(0), 0x83);
  EXPECT_FALSE(encodePid(0x1D, s, d).has_value());
  s.rpm = 1e6;  // out of range values are clamped, never wrapped
  EXPECT_EQ(*encodePid(0x0C, s, d), (ByteList{0xFF, 0xFF}));
}

TEST(SimulatedCar, BitmapsFollowTheSupportedPids) {
  SimulatedCar car(parseCarProfile(kSmallCar), 1);
  auto group00 = car.currentData(0x00, 0);
  ASSERT_EQ(group00.size(), 1u);
  // 01, 05 | 0C, 0D | - | 1C, 20 (more above)
  EXPECT_EQ(group00[0].data, (ByteList{0x88, 0x18, 0x00, 0x11}));
  EXPECT_EQ(car.currentData(0x20, 0).at(0).data, (ByteList{0x80, 0x00, 0x00, 0x01}));  // 21 | - | - | 40 (more)
  EXPECT_EQ(car.currentData(0x40, 0).at(0).data, (ByteList{0x00, 0x04, 0x00, 0x00}));  // 4E, nothing above
  EXPECT_TRUE(car.currentData(0x60, 0).empty());
  EXPECT_TRUE(car.currentData(0x0B, 0).empty());
  EXPECT_EQ(car.currentData(0x1C, 0).at(0).data, (ByteList{0x06}));
}

// The diesel profile's parameters up to C4: each answer decodes, through the dashboard's table,
// to values inside the row's range all through a drive cycle, warm-up included.
TEST(SimulatedCar, TheDieselProfileReportsRealisticValuesUpToC4) {
  SimulatedCar car(loadCarProfile(Elm327Simulator::profile("can11-diesel-c4")), 7);
  const EcuProfile& engine = car.profile().ecus.at(0);
  EXPECT_EQ(*engine.pids.rbegin(), 0xC4);
  for (std::uint8_t group : std::vector<std::uint8_t>{0x40, 0x60, 0x80, 0xA0, 0xC0}) {
    auto answers = car.currentData(group, 0);
    ASSERT_EQ(answers.size(), 1u) << int{group};
    EXPECT_EQ(answers[0].data.at(3) & 1, group < 0xC0 ? 1 : 0) << "names the next group, up to C0: " << int{group};
  }
  for (std::uint8_t pid : engine.pids) {
    auto sensor = Sensor::sensorForPID(pid);
    ASSERT_TRUE(sensor) << int{pid};
    for (double seconds : {0.0, 30.0, 200.0, 600.0, 641.0, 700.0}) {
      auto answers = car.currentData(pid, seconds);
      ASSERT_EQ(answers.size(), 1u) << int{pid};
      auto reply = std::make_shared<ScanToolResponse>();
      reply->setMode(0x41);
      reply->setPid(pid);
      reply->setData(Bytes(answers[0].data.begin(), answers[0].data.end()));
      sensor->setCurrentResponse(reply);
      if (!sensor->hasFormulaForMeasurement1()) continue;
      auto first = sensor->valueForMeasurement1(true);
      ASSERT_TRUE(std::holds_alternative<float>(first)) << int{pid} << " at " << seconds;
      EXPECT_GE(std::get<float>(first), static_cast<float>(sensor->minValueForMeasurement1(true))) << int{pid};
      EXPECT_LE(std::get<float>(first), static_cast<float>(sensor->maxValueForMeasurement1(true))) << int{pid};
      if (!sensor->isMultiValue()) continue;
      auto second = sensor->valueForMeasurement2(true);
      ASSERT_TRUE(second) << int{pid};
      EXPECT_GE(*second, static_cast<float>(sensor->minValueForMeasurement2(true))) << int{pid};
      EXPECT_LE(*second, static_cast<float>(sensor->maxValueForMeasurement2(true))) << int{pid};
    }
  }
  // A few figures a driver would recognise, warm and cruising.
  auto at = [&](std::uint8_t pid) {
    auto sensor = Sensor::sensorForPID(pid);
    auto reply = std::make_shared<ScanToolResponse>();
    reply->setMode(0x41);
    reply->setPid(pid);
    auto data = car.currentData(pid, 700).at(0).data;
    reply->setData(Bytes(data.begin(), data.end()));
    sensor->setCurrentResponse(reply);
    return std::get<float>(sensor->valueForMeasurement1(true));
  };
  EXPECT_NEAR(at(0x5C), 93, 4);         // oil, degrees
  EXPECT_GT(at(0xA6), 84213.0f);        // odometer, km
  EXPECT_GT(at(0x78), 150.0f);          // exhaust gas, degrees
  EXPECT_GT(at(0x59), 30000.0f);        // rail pressure, kPa
}

TEST(SimulatedCar, ClearingForgetsStoredAndPendingCodesButNotPermanentOnes) {
  SimulatedCar car(parseCarProfile(kSmallCar), 1);
  EXPECT_EQ(car.troubleCodes(CodeKind::Stored).at(0).codes, (std::vector<std::uint16_t>{0x0133}));
  EXPECT_EQ(car.currentData(0x01, 100).at(0).data.at(0), 0x81);
  EXPECT_GT(car.currentData(0x21, 100).at(0).data.at(1), 0);  // distance with the lamp on
  EXPECT_EQ(car.clearTroubleCodes(100), (std::vector<std::uint32_t>{0x7E8}));
  EXPECT_TRUE(car.troubleCodes(CodeKind::Stored).at(0).codes.empty());
  EXPECT_TRUE(car.troubleCodes(CodeKind::Pending).at(0).codes.empty());
  EXPECT_EQ(car.troubleCodes(CodeKind::Permanent).at(0).codes, (std::vector<std::uint16_t>{0x0420}));
  EXPECT_EQ(car.currentData(0x01, 101).at(0).data.at(0), 0x00);
  EXPECT_EQ(car.currentData(0x21, 101).at(0).data, (ByteList{0x00, 0x00}));
  EXPECT_EQ(car.currentData(0x4E, 101).at(0).data, (ByteList{0x00, 0x00}));  // minutes since the clear
  EXPECT_EQ(car.currentData(0x4E, 100 + 180).at(0).data, (ByteList{0x00, 0x03}));
}

TEST(SimulatedCar, VinOnlyWhenTheProfileHasOne) {
  SimulatedCar without(parseCarProfile(kSmallCar), 1);
  EXPECT_TRUE(without.vehicleInformation(0x02).empty());
  SimulatedCar with(loadCarProfile(Elm327Simulator::profile("can11-500k")), 1);
  auto vin = with.vehicleInformation(0x02);
  ASSERT_EQ(vin.size(), 1u);
  EXPECT_EQ(vin[0].data.size(), 18u);
  EXPECT_EQ(vin[0].data[0], 0x01);
  EXPECT_EQ(std::string(vin[0].data.begin() + 1, vin[0].data.end()), *with.profile().vin);
}

TEST(SimulatedCar, CalibrationIdsCvnsAndNamesPerUnit) {
  SimulatedCar car(loadCarProfile(Elm327Simulator::profile("can11-two-ecus")), 1);
  auto ids = car.vehicleInformation(0x04);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0].data.size(), 1u + 2 * 16);
  EXPECT_EQ(ids[0].data[0], 2);
  EXPECT_EQ(ids[1].address, 0x7E9u);
  auto cvns = car.vehicleInformation(0x06);
  EXPECT_EQ(cvns[1].data, (ByteList{0x01, 0x5E, 0x6F, 0x70, 0x81}));
  auto name = car.vehicleInformation(0x0A).at(1).data;
  ASSERT_EQ(name.size(), 21u);
  EXPECT_EQ(std::string(name.begin() + 1, name.begin() + 4), "TCM");
  EXPECT_EQ(name[4], 0x00);
  EXPECT_EQ(name[5], '-');
  EXPECT_EQ(car.vehicleInformation(0x00).at(1).data, (ByteList{0x14, 0x40, 0x00, 0x00})) << "no VIN from the gearbox";
}
