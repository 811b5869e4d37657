#include "sensors/SensorDescriptor.h"
#include "sensors/SensorFormulas.h"

namespace {

// Names of the sensor families, generated from one pattern each: every '#' takes the next digit.
template <std::size_t N>
struct FamilyText {
  char text[N]{};
};

template <std::size_t N>
constexpr FamilyText<N> filled(const char (&pattern)[N], char first, char second) {
  FamilyText<N> result;
  const char digits[2] = {first, second};
  std::size_t next = 0;
  for (std::size_t i = 0; i < N; ++i) result.text[i] = pattern[i] == '#' && next < 2 ? digits[next++] : pattern[i];
  return result;
}

// Bank 1 sensors 1 to 4, then bank 2 sensors 1 to 4.
template <std::size_t N>
constexpr std::array<FamilyText<N>, 8> perBankAndSensor(const char (&pattern)[N]) {
  std::array<FamilyText<N>, 8> texts;
  for (std::size_t i = 0; i < 8; ++i) texts[i] = filled(pattern, static_cast<char>('1' + i / 4), static_cast<char>('1' + i % 4));
  return texts;
}

// Oxygen sensors 1 to 8.
template <std::size_t N>
constexpr std::array<FamilyText<N>, 8> perOxygenSensor(const char (&pattern)[N]) {
  std::array<FamilyText<N>, 8> texts;
  for (std::size_t i = 0; i < 8; ++i) texts[i] = filled(pattern, static_cast<char>('1' + i), '\0');
  return texts;
}

constexpr auto kOxygenVoltageNames = perBankAndSensor("Oxygen Voltage: Bank #, Sensor #");
constexpr auto kOxygenVoltageShortNames = perBankAndSensor("OVB#S#");
constexpr auto kOxygenTrimNames = perBankAndSensor("Short Term Fuel Trim: Bank #, Sensor #");
constexpr auto kOxygenTrimShortNames = perBankAndSensor("STFB#S#");
constexpr auto kRatioNames = perOxygenSensor("Equivalence Ratio: O2S#");
constexpr auto kRatioShortNames = perOxygenSensor("R O2S#");
constexpr auto kVoltageNames = perOxygenSensor("Voltage: O2S#");
constexpr auto kVoltageShortNames = perOxygenSensor("V O2S#");
constexpr auto kCurrentNames = perOxygenSensor("Current: O2S#");
constexpr auto kCurrentShortNames = perOxygenSensor("C O2S#");

struct Range {
  std::int32_t min;
  std::int32_t max;
};
constexpr Range kNone{kSensorNoRange, kSensorNoRange};

constexpr sensor_descriptor_t measurement(const char* name, const char* shortName, const char* metricUnit, Range metric,
                                          const char* imperialUnit, Range imperial, SensorFormula formula,
                                          SensorConverter converter) {
  return {name, shortName, metricUnit, metric.min, metric.max, imperialUnit, imperial.min, imperial.max, formula, converter};
}

// A parameter with names only: its value is a text, or it has none.
constexpr sensor_descriptor_t named(const char* name, const char* shortName) {
  return measurement(name, shortName, nullptr, kNone, nullptr, kNone, nullptr, nullptr);
}

// Metric unit only: the imperial side shows the metric value and range.
constexpr sensor_descriptor_t metricOnly(const char* name, const char* shortName, const char* unit, Range range,
                                         SensorFormula formula) {
  return measurement(name, shortName, unit, range, nullptr, kNone, formula, nullptr);
}

constexpr std::array<multi_sensor_t, kSensorDescriptorCount> makeTable() {
  std::array<multi_sensor_t, kSensorDescriptorCount> rows{};
  auto set = [&rows](std::uint32_t pid, sensor_descriptor_t first, sensor_descriptor_t second = {}) {
    rows[pid] = multi_sensor_t{pid, first, second};
  };

  set(0x00, named("Supported PIDs $00", ""));
  set(0x01, named("Monitor status since DTCs cleared",
                  "Includes Malfunction Indicator Lamp (MIL) status and number of DTCs."));
  set(0x02, named("Freeze Frame Status", ""));
  set(0x03, named("Fuel System Status", "Fuel Status"));
  set(0x04, metricOnly("Calculated Engine Load Value", "Eng. Load", "%", {0, 100}, calcPercentage));
  set(0x05, measurement("Engine Coolant Temperature", "ECT", "\u02DA" "C", {-40, 215}, "\u02DA" "F", {-40, 419},
                        calcTemp, convertTemp));
  set(0x06, metricOnly("Short term fuel trim: Bank 1", "SHORTTF1", "%", {-100, 100}, calcFuelTrimPercentage));
  set(0x07, metricOnly("Long term fuel trim: Bank 1", "LONGTF1", "%", {-100, 100}, calcFuelTrimPercentage));
  set(0x08, metricOnly("Short term fuel trim: Bank 2", "SHORTTF2", "%", {-100, 100}, calcFuelTrimPercentage));
  set(0x09, metricOnly("Long term fuel trim: Bank 2", "LONGTF2", "%", {-100, 100}, calcFuelTrimPercentage));
  set(0x0A, measurement("Fuel Pressure", "Fuel Pressure", "kPa", {0, 765}, "inHg", {0, 222}, nullptr, convertPressure));
  set(0x0B, measurement("Intake Manifold Pressure", "IMP", "kPa", {0, 255}, "inHg", {0, 74}, calcInt, convertPressure));
  set(0x0C, metricOnly("Engine RPM", "RPM", "RPM", {0, 16384}, calcEngineRPM));
  set(0x0D, measurement("Vehicle Speed", "Speed", "km/h", {0, 255}, "MPH", {0, 159}, calcInt, convertSpeed));
  set(0x0E, metricOnly("Timing Advance", "Time Adv.", "i", {-64, 64}, calcTimingAdvance));
  set(0x0F, measurement("Intake Air Temperature", "IAT", "C", {-40, 215}, "F", {-40, 419}, calcTemp, convertTemp));
  set(0x10, measurement("Mass Air Flow", "MAF", "g/s", {0, 656}, "lbs/min", {0, 87}, calcMassAirFlow, convertAir));
  set(0x11, metricOnly("Throttle Position", "ATP", "%", {0, 100}, calcPercentage));
  set(0x12, named("Secondary Air Status", "Sec Air"));
  set(0x13, named("Oxygen Sensors Present", "O2 Sensors"));
  for (std::uint32_t i = 0; i < 8; ++i) {
    set(0x14 + i,
        metricOnly(kOxygenVoltageNames[i].text, kOxygenVoltageShortNames[i].text, "V", {0, 2}, calcOxygenSensorVoltage),
        metricOnly(kOxygenTrimNames[i].text, kOxygenTrimShortNames[i].text, "%", {0, 100}, calcFuelTrimPercentage2));
  }
  set(0x1C, named("OBD standards to which this vehicle conforms", "OBD Standard"));
  set(0x1D, named("Oxygen Sensors Present", "O2 Sensors"));
  set(0x1E, named("Auxiliary Input Status", "Aux Input"));
  set(0x1F, metricOnly("Run Time Since Engine Start", "Run Time", "sec", {0, 65535}, calcTime));
  set(0x20, measurement(nullptr, nullptr, nullptr, {0, 0}, nullptr, {0, 0}, nullptr, nullptr));
  set(0x21, measurement("Distance traveled with malfunction indicator lamp (MIL) on", "MIL Traveled", "Km",
                        {0, 65535}, "miles", {0, 40717}, calcDistance, convertDistance));
  set(0x22, measurement("Fuel Rail Pressure (Manifold Vacuum)", "Fuel Rail V.", "kPa", {0, 5178}, "inHg", {0, 1502},
                        calcPressure, convertPressure));
  set(0x23, measurement("Fuel Rail Pressure (Diesel)", "Fuel Rail D.", "kPa", {0, 655350}, "inHg", {0, 190052},
                        calcPressureDiesel, convertPressure));
  for (std::uint32_t i = 0; i < 8; ++i) {
    auto ratio = metricOnly(kRatioNames[i].text, kRatioShortNames[i].text, "", {0, 2}, calcEquivalenceRatio);
    set(0x24 + i, ratio,
        metricOnly(kVoltageNames[i].text, kVoltageShortNames[i].text, "V", {0, 8}, calcEquivalenceVoltage));
    set(0x34 + i, ratio,
        metricOnly(kCurrentNames[i].text, kCurrentShortNames[i].text, "mA", {-128, 128}, calcEquivalenceCurrent));
  }
  set(0x2C, metricOnly("Commanded EGR", "EGR", "%", {0, 100}, calcPercentage));
  set(0x2D, metricOnly("EGR Error", "EGR Error", "%", {-100, 100}, calcEGRError));
  set(0x2E, metricOnly("Commanded Evaporative Purge", "Cmd Purge", "%", {0, 100}, calcPercentage));
  set(0x2F, metricOnly("Fuel Level Input", "Fuel Level", "%", {0, 100}, calcPercentage));
  set(0x30, metricOnly("Number of Warm-Ups Since Codes Cleared", "# Warm-Ups", "", {0, 255}, calcInt));
  set(0x31, measurement("Distance Traveled Since Codes Cleared", "Cleared Traveled", "Km", {0, 65535}, "miles",
                        {0, 40717}, calcDistance, convertDistance));
  set(0x32, measurement("Evaporative System Vapor Pressure", "Vapor Pressure", "Pa", {-8192, 8192}, "inHg", {-3, 3},
                        calcVaporPressure, convertPressure2));
  set(0x33, measurement("Barometric Pressure", "Bar. Pressure", "kPa", {0, 255}, "inHg", {0, 76}, calcInt,
                        convertPressure));
  set(0x3C, measurement("Catalyst Temperature: Bank 1, Sensor 1", "CT B1S1", "C", {-40, 6514}, "F", {-40, 11694},
                        calcCatalystTemp, convertTemp));
  set(0x3D, measurement("Catalyst Temperature: Bank 2, Sensor 1", "CT B2S1", "C", {-40, 6514}, "F", {-40, 11694},
                        calcCatalystTemp, convertTemp));
  set(0x3E, measurement("Catalyst Temperature: Bank 1, Sensor 2", "CT B1S2", "C", {-40, 6514}, "F", {-40, 11694},
                        calcCatalystTemp, convertTemp));
  set(0x3F, measurement("Catalyst Temperature: Bank 2, Sensor 2", "CT B2S2", "C", {-40, 6514}, "F", {-40, 11694},
                        calcCatalystTemp, convertTemp));
  set(0x40, named(nullptr, nullptr));
  set(0x41, named("Monitor status this drive cycle", "Monitor status"));
  set(0x42, metricOnly("Control Module Voltage", "Ctrl Voltage", "V", {0, 66}, calcControlModuleVoltage));
  set(0x43, metricOnly("Absolute Load Value", "Abs Load Val", "%", {0, 25700}, calcAbsoluteLoadValue));
  set(0x44, metricOnly("Command Equivalence Ratio", "Cmd Equiv Ratio", "", {0, 2}, calcEquivalenceRatio));
  set(0x45, metricOnly("Relative Throttle Position", "Rel Throttle Pos", "%", {0, 100}, calcPercentage));
  set(0x46, measurement("Ambient Air Temperature", "Amb Air Temp", "C", {-40, 215}, "F", {-104, 355}, calcTemp,
                        convertTemp));
  set(0x47, metricOnly("Absolute Throttle Position B", "Abs Throt Pos B", "%", {0, 100}, calcPercentage));
  set(0x48, metricOnly("Absolute Throttle Position C", "Abs Throt Pos C", "%", {0, 100}, calcPercentage));
  set(0x49, metricOnly("Accelerator Pedal Position D", "Abs Throt Pos D", "%", {0, 100}, calcPercentage));
  set(0x4A, metricOnly("Accelerator Pedal Position E", "Abs Throt Pos E", "%", {0, 100}, calcPercentage));
  set(0x4B, metricOnly("Accelerator Pedal Position F", "Abs Throt Pos F", "%", {0, 100}, calcPercentage));
  set(0x4C, metricOnly("Commanded Throttle Actuator", "Cmd Throttle Act", "%", {0, 100}, calcPercentage));
  set(0x4D, metricOnly("Time Run With MIL On", "MIL Time On", "min", {0, 65535}, calcTime));
  set(0x4E, metricOnly("Time Since Trouble Codes Cleared", "DTC Cleared Time", "min", {0, 65535}, calcTime));
  return rows;
}

constexpr bool everyRowHoldsItsPID(const std::array<multi_sensor_t, kSensorDescriptorCount>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].pid != i) return false;
  }
  return true;
}

}  // namespace

constexpr std::array<multi_sensor_t, kSensorDescriptorCount> g_sensorDescriptorTable = makeTable();
static_assert(everyRowHoldsItsPID(g_sensorDescriptorTable), "a row of the table was left out");

const multi_sensor_t* sensorDescriptorForPID(std::uint32_t pid) {
  return pid < g_sensorDescriptorTable.size() ? &g_sensorDescriptorTable[pid] : nullptr;
}
