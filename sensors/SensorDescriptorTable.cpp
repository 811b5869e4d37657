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

constexpr Range kPercent{0, 100};
constexpr Range kTorquePercent{-125, 130};
constexpr Range kCelsius{-40, 215};
constexpr Range kFahrenheit{-40, 419};
constexpr Range kWideCelsius{-40, 6514};
constexpr Range kWideFahrenheit{-40, 11757};
constexpr Range kRailKpa{0, 655350};
constexpr Range kRailInHg{0, 193548};
constexpr Range kBoostKpa{0, 2048};
constexpr Range kBoostInHg{0, 605};
constexpr Range kExhaustKpa{0, 656};
constexpr Range kExhaustInHg{0, 194};

constexpr sensor_descriptor_t celsius(const char* name, const char* shortName, Range metric, Range imperial,
                                      SensorFormula formula) {
  return measurement(name, shortName, "C", metric, "F", imperial, formula, convertTemp);
}

constexpr sensor_descriptor_t percentage(const char* name, const char* shortName, SensorFormula formula) {
  return metricOnly(name, shortName, "%", kPercent, formula);
}

// PIDs 0x4F to 0xC4. A PID that carries more values than the two measurements of a row shows the
// first two of them (sensors/README.md lists what each row leaves out); a PID whose bytes are
// records rather than values has its names and no value; reserved PIDs have no row texts.
template <typename Set>
constexpr void addRowsAbove0x4E(Set& set) {
  set(0x4F, metricOnly("Maximum Equivalence Ratio", "Max Equiv Ratio", "", {0, 255}, calcInt),
      measurement("Maximum Intake Manifold Pressure", "Max IMP", "kPa", {0, 2550}, "inHg", {0, 754},
                  calcMaxManifoldPressureD, convertPressure));
  set(0x50, measurement("Maximum Air Flow Rate", "Max MAF", "g/s", {0, 2550}, "lbs/min", {0, 337}, calcMaxAirFlow,
                        convertAir));
  set(0x51, named("Fuel Type", "Fuel Type"));
  set(0x52, percentage("Ethanol Fuel Percentage", "Ethanol", calcPercentage));
  set(0x53, measurement("Absolute Evap System Vapor Pressure", "Abs Vapor Press", "kPa", {0, 328}, "inHg", {0, 97},
                        calcAbsoluteVaporPressure, convertPressure));
  set(0x54, measurement("Evap System Vapor Pressure", "Evap Vapor Press", "Pa", {-32768, 32767}, "inHg", {-10, 10},
                        calcSignedVaporPressure, convertPressure2));
  set(0x55, metricOnly("Short Term Secondary O2 Trim: Bank 1", "STSO2T B1", "%", {-100, 100}, calcSecondaryTrimA),
      metricOnly("Short Term Secondary O2 Trim: Bank 3", "STSO2T B3", "%", {-100, 100}, calcSecondaryTrimB));
  set(0x56, metricOnly("Long Term Secondary O2 Trim: Bank 1", "LTSO2T B1", "%", {-100, 100}, calcSecondaryTrimA),
      metricOnly("Long Term Secondary O2 Trim: Bank 3", "LTSO2T B3", "%", {-100, 100}, calcSecondaryTrimB));
  set(0x57, metricOnly("Short Term Secondary O2 Trim: Bank 2", "STSO2T B2", "%", {-100, 100}, calcSecondaryTrimA),
      metricOnly("Short Term Secondary O2 Trim: Bank 4", "STSO2T B4", "%", {-100, 100}, calcSecondaryTrimB));
  set(0x58, metricOnly("Long Term Secondary O2 Trim: Bank 2", "LTSO2T B2", "%", {-100, 100}, calcSecondaryTrimA),
      metricOnly("Long Term Secondary O2 Trim: Bank 4", "LTSO2T B4", "%", {-100, 100}, calcSecondaryTrimB));
  set(0x59, measurement("Fuel Rail Absolute Pressure", "Fuel Rail Abs", "kPa", kRailKpa, "inHg", kRailInHg,
                        calcPressureDiesel, convertPressure));
  set(0x5A, percentage("Relative Accelerator Pedal Position", "Rel Pedal Pos", calcPercentage));
  set(0x5B, percentage("Hybrid Battery Pack Remaining Life", "Hybrid Battery", calcPercentage));
  set(0x5C, celsius("Engine Oil Temperature", "Oil Temp", kCelsius, kFahrenheit, calcTemp));
  set(0x5D, metricOnly("Fuel Injection Timing", "Inj. Timing", "deg", {-210, 302}, calcInjectionTiming));
  set(0x5E, measurement("Engine Fuel Rate", "Fuel Rate", "L/h", {0, 3213}, "gal/h", {0, 849}, calcFuelRate,
                        convertVolume));
  set(0x5F, named("Emission Requirements", "Emission Std"));
  set(0x60, named(nullptr, nullptr));
  set(0x61, metricOnly("Driver's Demand Engine Torque", "Demand Torque", "%", kTorquePercent, calcTorquePercentageA));
  set(0x62, metricOnly("Actual Engine Torque", "Actual Torque", "%", kTorquePercent, calcTorquePercentageA));
  set(0x63, measurement("Engine Reference Torque", "Ref Torque", "Nm", {0, 65535}, "lb ft", {0, 48336},
                        calcReferenceTorque, convertTorque));
  set(0x64, metricOnly("Engine Torque at Idle", "Torque Idle", "%", kTorquePercent, calcTorquePercentageA),
      metricOnly("Engine Torque at Point 1", "Torque Pt 1", "%", kTorquePercent, calcTorquePercentageB));
  set(0x65, named("Auxiliary Input / Output Status", "Aux I/O"));
  set(0x66, measurement("Mass Air Flow Sensor A", "MAF A", "g/s", {0, 2048}, "lbs/min", {0, 271}, calcAirFlowSensorBC,
                        convertAir),
      measurement("Mass Air Flow Sensor B", "MAF B", "g/s", {0, 2048}, "lbs/min", {0, 271}, calcAirFlowSensorDE,
                  convertAir));
  set(0x67, celsius("Engine Coolant Temperature: Sensor 1", "ECT 1", kCelsius, kFahrenheit, calcTempB),
      celsius("Engine Coolant Temperature: Sensor 2", "ECT 2", kCelsius, kFahrenheit, calcTempC));
  set(0x68, celsius("Intake Air Temperature: Bank 1, Sensor 1", "IAT B1S1", kCelsius, kFahrenheit, calcTempB),
      celsius("Intake Air Temperature: Bank 1, Sensor 2", "IAT B1S2", kCelsius, kFahrenheit, calcTempC));
  set(0x69, percentage("Commanded EGR Duty Cycle A", "Cmd EGR A", calcPercentageB),
      percentage("Actual EGR Duty Cycle A", "EGR A", calcPercentageC));
  set(0x6A, percentage("Commanded Intake Air Flow A", "Cmd Intake Air A", calcPercentageB),
      percentage("Relative Intake Air Flow Position A", "Rel Intake Air A", calcPercentageC));
  set(0x6B, celsius("EGR Temperature: Bank 1, Sensor 1", "EGRT B1S1", kCelsius, kFahrenheit, calcTempB),
      celsius("EGR Temperature: Bank 1, Sensor 2", "EGRT B1S2", kCelsius, kFahrenheit, calcTempC));
  set(0x6C, percentage("Commanded Throttle Actuator A", "Cmd Throttle A", calcPercentageB),
      percentage("Relative Throttle Position A", "Rel Throttle A", calcPercentageC));
  set(0x6D, measurement("Commanded Fuel Rail Pressure A", "Cmd Rail Press", "kPa", kRailKpa, "inHg", kRailInHg,
                        calcRailPressureBC, convertPressure),
      measurement("Fuel Rail Pressure A", "Rail Press", "kPa", kRailKpa, "inHg", kRailInHg, calcRailPressureDE,
                  convertPressure));
  set(0x6E, measurement("Commanded Injection Control Pressure A", "Cmd Inj Press", "kPa", kRailKpa, "inHg", kRailInHg,
                        calcRailPressureBC, convertPressure),
      measurement("Injection Control Pressure A", "Inj Press", "kPa", kRailKpa, "inHg", kRailInHg, calcRailPressureDE,
                  convertPressure));
  set(0x6F, measurement("Turbocharger Compressor Inlet Pressure A", "Turbo In A", "kPa", {0, 255}, "inHg", {0, 76},
                        calcIntB, convertPressure),
      measurement("Turbocharger Compressor Inlet Pressure B", "Turbo In B", "kPa", {0, 255}, "inHg", {0, 76}, calcIntC,
                  convertPressure));
  set(0x70, measurement("Commanded Boost Pressure A", "Cmd Boost A", "kPa", kBoostKpa, "inHg", kBoostInHg,
                        calcBoostPressureBC, convertPressure),
      measurement("Boost Pressure A", "Boost A", "kPa", kBoostKpa, "inHg", kBoostInHg, calcBoostPressureFG,
                  convertPressure));
  set(0x71, percentage("Commanded VGT Position A", "Cmd VGT A", calcPercentageB),
      percentage("VGT Position A", "VGT A", calcPercentageC));
  set(0x72, percentage("Commanded Wastegate Position A", "Cmd Wastegate A", calcPercentageB),
      percentage("Wastegate Position A", "Wastegate A", calcPercentageC));
  set(0x73, measurement("Exhaust Pressure: Bank 1", "Exh Press B1", "kPa", kExhaustKpa, "inHg", kExhaustInHg,
                        calcHundredthsPressureBC, convertPressure),
      measurement("Exhaust Pressure: Bank 2", "Exh Press B2", "kPa", kExhaustKpa, "inHg", kExhaustInHg,
                  calcHundredthsPressureDE, convertPressure));
  set(0x74, metricOnly("Turbocharger A RPM", "Turbo A RPM", "RPM", {0, 655350}, calcTurboRPMBC),
      metricOnly("Turbocharger B RPM", "Turbo B RPM", "RPM", {0, 655350}, calcTurboRPMDE));
  set(0x75, celsius("Turbocharger A Compressor Inlet Temperature", "Turbo A In T", kCelsius, kFahrenheit, calcTempB),
      celsius("Turbocharger A Turbine Inlet Temperature", "Turbo A Turb T", kWideCelsius, kWideFahrenheit,
              calcWideTempDE));
  set(0x76, celsius("Turbocharger B Compressor Inlet Temperature", "Turbo B In T", kCelsius, kFahrenheit, calcTempB),
      celsius("Turbocharger B Turbine Inlet Temperature", "Turbo B Turb T", kWideCelsius, kWideFahrenheit,
              calcWideTempDE));
  set(0x77, celsius("Charge Air Cooler Temperature: Bank 1, Sensor 1", "CACT B1S1", kCelsius, kFahrenheit, calcTempB),
      celsius("Charge Air Cooler Temperature: Bank 1, Sensor 2", "CACT B1S2", kCelsius, kFahrenheit, calcTempC));
  set(0x78, celsius("Exhaust Gas Temperature: Bank 1, Sensor 1", "EGT B1S1", kWideCelsius, kWideFahrenheit,
                    calcWideTempBC),
      celsius("Exhaust Gas Temperature: Bank 1, Sensor 2", "EGT B1S2", kWideCelsius, kWideFahrenheit, calcWideTempDE));
  set(0x79, celsius("Exhaust Gas Temperature: Bank 2, Sensor 1", "EGT B2S1", kWideCelsius, kWideFahrenheit,
                    calcWideTempBC),
      celsius("Exhaust Gas Temperature: Bank 2, Sensor 2", "EGT B2S2", kWideCelsius, kWideFahrenheit, calcWideTempDE));
  set(0x7A, measurement("Particulate Filter Pressure Drop: Bank 1", "DPF dP B1", "kPa", {-328, 328}, "inHg", {-97, 97},
                        calcSignedHundredthsPressureBC, convertPressure),
      measurement("Particulate Filter Inlet Pressure: Bank 1", "DPF In B1", "kPa", kExhaustKpa, "inHg", kExhaustInHg,
                  calcHundredthsPressureDE, convertPressure));
  set(0x7B, measurement("Particulate Filter Pressure Drop: Bank 2", "DPF dP B2", "kPa", {-328, 328}, "inHg", {-97, 97},
                        calcSignedHundredthsPressureBC, convertPressure),
      measurement("Particulate Filter Inlet Pressure: Bank 2", "DPF In B2", "kPa", kExhaustKpa, "inHg", kExhaustInHg,
                  calcHundredthsPressureDE, convertPressure));
  set(0x7C, celsius("Particulate Filter Inlet Temperature: Bank 1", "DPF In T B1", kWideCelsius, kWideFahrenheit,
                    calcWideTempBC),
      celsius("Particulate Filter Outlet Temperature: Bank 1", "DPF Out T B1", kWideCelsius, kWideFahrenheit,
              calcWideTempDE));
  set(0x7D, named("NOx Not-To-Exceed Control Area Status", "NOx NTE"));
  set(0x7E, named("PM Not-To-Exceed Control Area Status", "PM NTE"));
  set(0x7F, metricOnly("Total Engine Run Time", "Total Run Time", "h", {0, 1193047}, calcRunTimeHoursBCDE),
      metricOnly("Total Engine Idle Run Time", "Idle Run Time", "h", {0, 1193047}, calcRunTimeHoursFGHI));
  set(0x80, named(nullptr, nullptr));
  set(0x81, named("Run Time for AECD #1 to #5", "AECD 1-5"));
  set(0x82, named("Run Time for AECD #6 to #10", "AECD 6-10"));
  set(0x83, metricOnly("NOx Concentration: Bank 1, Sensor 1", "NOx B1S1", "ppm", {0, 65535}, calcConcentrationBC),
      metricOnly("NOx Concentration: Bank 2, Sensor 1", "NOx B2S1", "ppm", {0, 65535}, calcConcentrationDE));
  set(0x84, celsius("Manifold Surface Temperature", "Manifold Temp", kCelsius, kFahrenheit, calcTemp));
  set(0x85, percentage("NOx Reagent Tank Level", "Reagent Level", calcPercentageF),
      measurement("Average Reagent Consumption", "Reagent Rate", "L/h", {0, 328}, "gal/h", {0, 87}, calcReagentRateBC,
                  convertVolume));
  set(0x86, metricOnly("Particulate Matter: Bank 1, Sensor 1", "PM B1S1", "mg/m3", {0, 820}, calcParticulateBC),
      metricOnly("Particulate Matter: Bank 2, Sensor 1", "PM B2S1", "mg/m3", {0, 820}, calcParticulateDE));
  set(0x87, measurement("Intake Manifold Absolute Pressure A", "IMP A", "kPa", kBoostKpa, "inHg", kBoostInHg,
                        calcBoostPressureBC, convertPressure),
      measurement("Intake Manifold Absolute Pressure B", "IMP B", "kPa", kBoostKpa, "inHg", kBoostInHg,
                  calcBoostPressureDE, convertPressure));
  set(0x88, named("SCR Inducement System", "SCR Inducement"));
  set(0x89, named("Run Time for AECD #11 to #15", "AECD 11-15"));
  set(0x8A, named("Run Time for AECD #16 to #20", "AECD 16-20"));
  set(0x8B, named("Diesel Aftertreatment", "Aftertreatment"));
  set(0x8C, named("O2 Sensor (Wide Range)", "O2 Wide Range"));
  set(0x8D, percentage("Throttle Position G", "Throttle Pos G", calcPercentage));
  set(0x8E, metricOnly("Engine Friction Percent Torque", "Friction Torque", "%", kTorquePercent, calcTorquePercentageA));
  set(0x8F, named("Particulate Matter Sensor: Bank 1 and 2", "PM Sensors"));
  set(0x90, named("WWH-OBD Vehicle OBD System Information", "WWH-OBD Info"));
  set(0x91, named("WWH-OBD ECU OBD System Information", "WWH-OBD ECU"));
  set(0x92, named("Fuel System Control", "Fuel Sys Ctrl"));
  set(0x93, named("WWH-OBD Counters Support", "WWH-OBD Count"));
  set(0x94, named("NOx Warning and Inducement System", "NOx Warning"));
  for (std::uint32_t pid = 0x95; pid <= 0x97; ++pid) set(pid, named(nullptr, nullptr));
  set(0x98, celsius("Exhaust Gas Temperature: Bank 1, Sensor 5", "EGT B1S5", kWideCelsius, kWideFahrenheit,
                    calcWideTempBC),
      celsius("Exhaust Gas Temperature: Bank 1, Sensor 6", "EGT B1S6", kWideCelsius, kWideFahrenheit, calcWideTempDE));
  set(0x99, celsius("Exhaust Gas Temperature: Bank 2, Sensor 5", "EGT B2S5", kWideCelsius, kWideFahrenheit,
                    calcWideTempBC),
      celsius("Exhaust Gas Temperature: Bank 2, Sensor 6", "EGT B2S6", kWideCelsius, kWideFahrenheit, calcWideTempDE));
  set(0x9A, metricOnly("Hybrid Battery Pack Voltage", "Hybrid Volts", "V", {0, 1024}, calcBatteryVoltageCD),
      metricOnly("Hybrid Battery Pack Current", "Hybrid Amps", "A", {-3277, 3277}, calcBatteryCurrentEF));
  set(0x9B, percentage("Diesel Exhaust Fluid Level", "DEF Level", calcPercentageD),
      celsius("Diesel Exhaust Fluid Temperature", "DEF Temp", kCelsius, kFahrenheit, calcTempC));
  set(0x9C, named("O2 Sensor Data", "O2 Data"));
  set(0x9D, measurement("Engine Fuel Mass Rate", "Eng Fuel Mass", "g/s", {0, 1311}, "lbs/min", {0, 174},
                        calcMassFuelRateAB, convertAir),
      measurement("Vehicle Fuel Mass Rate", "Veh Fuel Mass", "g/s", {0, 1311}, "lbs/min", {0, 174},
                  calcMassFuelRateCD, convertAir));
  set(0x9E, measurement("Engine Exhaust Flow Rate", "Exhaust Flow", "kg/h", {0, 13107}, "lb/h", {0, 28896},
                        calcExhaustFlowRate, convertMass));
  set(0x9F, named("Fuel System Percentage Use", "Fuel Sys Use"));
  set(0xA0, named(nullptr, nullptr));
  set(0xA1, metricOnly("Corrected NOx Concentration: Bank 1, Sensor 1", "NOx Corr B1S1", "ppm", {0, 65535},
                       calcConcentrationBC),
      metricOnly("Corrected NOx Concentration: Bank 2, Sensor 1", "NOx Corr B2S1", "ppm", {0, 65535},
                 calcConcentrationDE));
  set(0xA2, metricOnly("Cylinder Fuel Rate", "Cyl Fuel Rate", "mg/stroke", {0, 2048}, calcCylinderFuelRate));
  set(0xA3, named("Evap System Vapor Pressure (Wide Range)", "Evap Wide"));
  set(0xA4, metricOnly("Transmission Actual Gear", "Gear", "", {0, 15}, calcGearB),
      metricOnly("Transmission Gear Ratio", "Gear Ratio", "", {0, 66}, calcGearRatioCD));
  set(0xA5, metricOnly("Commanded Diesel Exhaust Fluid Dosing", "DEF Dosing", "%", {0, 128}, calcDosingPercentageB));
  set(0xA6, measurement("Odometer", "Odometer", "Km", {0, 429496730}, "miles", {0, 266846318}, calcOdometer,
                        convertDistance));
  set(0xA7, named("NOx Concentration: Sensors 3 and 4", "NOx 3-4"));
  set(0xA8, named("Corrected NOx Concentration: Sensors 3 and 4", "NOx Corr 3-4"));
  set(0xA9, named("ABS Disable Switch State", "ABS Switch"));
  for (std::uint32_t pid = 0xAA; pid <= 0xC2; ++pid) set(pid, named(nullptr, nullptr));  // 0xC0 lists C1 to E0
  set(0xC3, named("Drive Condition Data", "Drive Condition"));
  set(0xC4, named("Engine Idle and Stop Requests", "Idle/Stop Request"));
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
  addRowsAbove0x4E(set);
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
