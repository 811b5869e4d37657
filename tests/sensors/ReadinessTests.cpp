// Inspection readiness from PID 01 01 and 01 41, per monitor, and its verdict.
#include <gtest/gtest.h>

#include "sensors/Readiness.h"

namespace {

std::vector<std::pair<std::string, MonitorState>> states(const std::vector<MonitorStatus>& monitors) {
  std::vector<std::pair<std::string, MonitorState>> list;
  for (const auto& monitor : monitors) list.emplace_back(monitor.name, monitor.state);
  return list;
}

constexpr auto kNo = MonitorState::NotSupported;
constexpr auto kDone = MonitorState::Complete;
constexpr auto kOpen = MonitorState::NotComplete;

}  // namespace

TEST(Readiness, SparkIgnitionMonitors) {
  // MIL on with 3 codes; misfire, fuel and components supported, components incomplete;
  // catalyst, evap, O2 sensor, O2 heater and EGR supported, catalyst and evap incomplete.
  auto readiness = readinessSinceClear({0x83, 0x47, 0xE5, 0x05});
  ASSERT_TRUE(readiness);
  EXPECT_TRUE(readiness->milOn);
  EXPECT_EQ(readiness->storedCodeCount, 3);
  EXPECT_EQ(readiness->ignition, Ignition::Spark);
  const std::vector<std::pair<std::string, MonitorState>> expected = {
      {"misfire", kDone},           {"fuel system", kDone},       {"components", kOpen},
      {"catalyst", kOpen},          {"heated catalyst", kNo},     {"evaporative system", kOpen},
      {"secondary air system", kNo}, {"A/C refrigerant", kNo},     {"oxygen sensor", kDone},
      {"oxygen sensor heater", kDone}, {"EGR/VVT system", kDone},
  };
  EXPECT_EQ(states(readiness->monitors), expected);
  EXPECT_EQ(readinessVerdict(*readiness),
            "Not ready for an emissions inspection: the check engine light is on and the components, catalyst and "
            "evaporative system monitors are not complete yet");
}

TEST(Readiness, CompressionIgnitionMonitors) {
  // Bit 3 of byte B: the diesel set; the reserved bits 2 and 4 are no monitor.
  auto readiness = readinessSinceClear({0x00, 0x0F, 0xFF, 0x40});
  ASSERT_TRUE(readiness);
  EXPECT_FALSE(readiness->milOn);
  EXPECT_EQ(readiness->ignition, Ignition::Compression);
  const std::vector<std::pair<std::string, MonitorState>> expected = {
      {"misfire", kDone},          {"fuel system", kDone},       {"components", kDone},
      {"NMHC catalyst", kDone},    {"NOx/SCR aftertreatment", kDone}, {"boost pressure", kDone},
      {"exhaust gas sensor", kDone}, {"particulate filter", kOpen}, {"EGR/VVT system", kDone},
  };
  EXPECT_EQ(states(readiness->monitors), expected);
  EXPECT_EQ(readinessVerdict(*readiness),
            "Not ready for an emissions inspection: the particulate filter monitor is not complete yet");
}

TEST(Readiness, VerdictDriveCycleAndUnits) {
  EXPECT_EQ(readinessVerdict(*readinessSinceClear({0x00, 0x07, 0x65, 0x00})), "Ready for an emissions inspection");
  EXPECT_EQ(readinessVerdict(*readinessSinceClear({0x81, 0x07, 0x65, 0x00})),
            "Not ready for an emissions inspection: the check engine light is on");
  EXPECT_FALSE(readinessSinceClear({0x00, 0x07, 0x65}));

  // This drive cycle: byte A is reserved; enabled and incomplete as in PID 01 01.
  auto cycle = readinessThisDriveCycle({0x00, 0x07, 0x01, 0x01}, Ignition::Spark);
  ASSERT_TRUE(cycle);
  EXPECT_EQ(incompleteMonitors(*cycle), std::vector<std::string>{"catalyst"});
  EXPECT_EQ((*cycle)[4].state, kNo);

  // A second unit that supports the evaporative monitor and has not completed it.
  Readiness engine = *readinessSinceClear({0x81, 0x07, 0x01, 0x00});
  Readiness gearbox = *readinessSinceClear({0x00, 0x04, 0x04, 0x04});
  Readiness both = combinedReadiness({engine, gearbox});
  EXPECT_TRUE(both.milOn);
  EXPECT_EQ(both.storedCodeCount, 1);
  EXPECT_EQ(incompleteMonitors(both.monitors), std::vector<std::string>{"evaporative system"});
  EXPECT_EQ(both.monitors[3].state, kDone) << "the catalyst, complete in the one unit that supports it";
}
