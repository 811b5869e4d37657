// Every row of the service 01 parameter table, PID 0x00 to 0x4E, through Sensor: names,
// units, ranges, scale labels, and one sample reply's value and text in metric and imperial
// units. The expected values are typed out below, never read from g_sensorDescriptorTable or
// computed with the formulas, so a swapped name, bound, formula or converter in any row fails.
// The table as a whole: one row per PID, the oxygen-sensor families' second measurement,
// and particular rows' units, bounds and converters.
//
// Formula rows decode the data bytes 9C 47 85 2B (A = 156, B = 71, C = 133, D = 43); the
// rows whose value is a text get a first byte that names one of their texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sensors/Sensor.h"

namespace {

constexpr auto none = std::nullopt;
using Text = std::optional<std::string>;

struct Range {
  std::int32_t min;
  std::int32_t max;
};
constexpr Range noRange{kSensorNoRange, kSensorNoRange};

// Measurement 2 of the PIDs that carry two values (no imperial unit, shown as whole numbers).
struct Second {
  std::string name, shortName, unit;
  Range range;
  float value;
  std::string text;
  std::array<std::string, 2> labels;  // min, max
};

struct Row {
  std::uint32_t pid;
  Text name, shortName, metricUnit;
  Range metricRange;
  Text imperialUnit;
  Range imperialRange;
  Bytes data;
  std::optional<float> metricValue, imperialValue;  // none: no number (no formula, or a text)
  std::string metricText, imperialText;             // valueStringForMeasurement1(metric)
  std::array<Text, 4> labels;                       // min and max label, metric then imperial
  std::optional<Second> second;
};

// clang-format off
const std::vector<Row> kRows = {
    {0x00, "Supported PIDs $00", "", none, noRange, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0.000", "0.000", {none, none, none, none}, none},
    {0x01, "Monitor status since DTCs cleared", "Includes Malfunction Indicator Lamp (MIL) status and number of DTCs.", none, noRange, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0.000", "0.000", {none, none, none, none}, none},
    {0x02, "Freeze Frame Status", "", none, noRange, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0.000", "0.000", {none, none, none, none}, none},
    {0x03, "Fuel System Status", "Fuel Status", none, noRange, none, noRange, {0x02},
     none, none, "Closed Loop", "Closed Loop", {none, none, none, none}, none},
    {0x04, "Calculated Engine Load Value", "Eng. Load", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x05, "Engine Coolant Temperature", "ECT", "\u02DA" "C", {-40, 215}, "\u02DA" "F", {-40, 419}, {0x9C, 0x47, 0x85, 0x2B},
     116.0f, 240.8f, "116", "240", {"-40", "215", "-40", "419"}, none},
    {0x06, "Short term fuel trim: Bank 1", "SHORTTF1", "%", {-100, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     21.8736f, 21.8736f, "21", "21", {"-100", "100", "-100", "100"}, none},
    {0x07, "Long term fuel trim: Bank 1", "LONGTF1", "%", {-100, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     21.8736f, 21.8736f, "21", "21", {"-100", "100", "-100", "100"}, none},
    {0x08, "Short term fuel trim: Bank 2", "SHORTTF2", "%", {-100, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     21.8736f, 21.8736f, "21", "21", {"-100", "100", "-100", "100"}, none},
    {0x09, "Long term fuel trim: Bank 2", "LONGTF2", "%", {-100, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     21.8736f, 21.8736f, "21", "21", {"-100", "100", "-100", "100"}, none},
    {0x0A, "Fuel Pressure", "Fuel Pressure", "kPa", {0, 765}, "inHg", {0, 222}, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0", "0", {"0", "765", "0", "222"}, none},
    {0x0B, "Intake Manifold Pressure", "IMP", "kPa", {0, 255}, "inHg", {0, 74}, {0x9C, 0x47, 0x85, 0x2B},
     156.0f, 46.07206f, "156", "46", {"0", "255", "0", "74"}, none},
    {0x0C, "Engine RPM", "RPM", "RPM", {0, 16384}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     10001.0f, 10001.0f, "10001", "10001", {"0", "16.0k", "0", "16.0k"}, none},
    {0x0D, "Vehicle Speed", "Speed", "km/h", {0, 255}, "MPH", {0, 159}, {0x9C, 0x47, 0x85, 0x2B},
     156.0f, 96.72f, "156", "96", {"0", "255", "0", "159"}, none},
    {0x0E, "Timing Advance", "Time Adv.", "i", {-64, 64}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     14.0f, 14.0f, "14", "14", {"-64", "64", "-64", "64"}, none},
    {0x0F, "Intake Air Temperature", "IAT", "C", {-40, 215}, "F", {-40, 419}, {0x9C, 0x47, 0x85, 0x2B},
     116.0f, 240.8f, "116", "240", {"-40", "215", "-40", "419"}, none},
    {0x10, "Mass Air Flow", "MAF", "g/s", {0, 656}, "lbs/min", {0, 87}, {0x9C, 0x47, 0x85, 0x2B},
     400.07f, 52.809242f, "400", "52", {"0", "656", "0", "87"}, none},
    {0x11, "Throttle Position", "ATP", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x12, "Secondary Air Status", "Sec Air", none, noRange, none, noRange, {0x04},
     none, none, "AIR_STAT: OFF", "AIR_STAT: OFF", {none, none, none, none}, none},
    {0x13, "Oxygen Sensors Present", "O2 Sensors", none, noRange, none, noRange, {0x33},
     none, none, "O2S11, O2S12, O2S21, O2S22", "O2S11, O2S12, O2S21, O2S22", {none, none, none, none}, none},
    {0x14, "Oxygen Voltage: Bank 1, Sensor 1", "OVB1S1", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 1, Sensor 1", "STFB1S1", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x15, "Oxygen Voltage: Bank 1, Sensor 2", "OVB1S2", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 1, Sensor 2", "STFB1S2", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x16, "Oxygen Voltage: Bank 1, Sensor 3", "OVB1S3", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 1, Sensor 3", "STFB1S3", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x17, "Oxygen Voltage: Bank 1, Sensor 4", "OVB1S4", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 1, Sensor 4", "STFB1S4", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x18, "Oxygen Voltage: Bank 2, Sensor 1", "OVB2S1", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 2, Sensor 1", "STFB2S1", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x19, "Oxygen Voltage: Bank 2, Sensor 2", "OVB2S2", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 2, Sensor 2", "STFB2S2", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x1A, "Oxygen Voltage: Bank 2, Sensor 3", "OVB2S3", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 2, Sensor 3", "STFB2S3", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x1B, "Oxygen Voltage: Bank 2, Sensor 4", "OVB2S4", "V", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     0.78f, 0.78f, "0.780", "0.780", {"0", "2", "0", "2"},
     Second{"Short Term Fuel Trim: Bank 2, Sensor 4", "STFB2S4", "%", {0, 100}, -44.5284f, "-44", {"0", "100"}}},
    {0x1C, "OBD standards to which this vehicle conforms", "OBD Standard", none, noRange, none, noRange, {0x07},
     none, none, "EOBD and OBD II", "EOBD and OBD II", {none, none, none, none}, none},
    {0x1D, "Oxygen Sensors Present", "O2 Sensors", none, noRange, none, noRange, {0x01},
     none, none, "", "", {none, none, none, none}, none},
    {0x1E, "Auxiliary Input Status", "Aux Input", none, noRange, none, noRange, {0x01},
     none, none, "0.000", "0.000", {none, none, none, none}, none},
    {0x1F, "Run Time Since Engine Start", "Run Time", "sec", {0, 65535}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     40007.0f, 40007.0f, "40007", "40007", {"0", "65.0k", "0", "65.0k"}, none},
    {0x20, none, none, none, {0, 0}, none, {0, 0}, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0", "0", {"0", "0", "0", "0"}, none},
    {0x21, "Distance traveled with malfunction indicator lamp (MIL) on", "MIL Traveled", "Km", {0, 65535}, "miles", {0, 40717}, {0x9C, 0x47, 0x85, 0x2B},
     40007.0f, 24856.35f, "40007", "24856", {"0", "65.0k", "0", "40.0k"}, none},
    {0x22, "Fuel Rail Pressure (Manifold Vacuum)", "Fuel Rail V.", "kPa", {0, 5178}, "inHg", {0, 1502}, {0x9C, 0x47, 0x85, 0x2B},
     3160.5532f, 933.41797f, "3160", "933", {"0", "5.0k", "0", "1.0k"}, none},
    {0x23, "Fuel Rail Pressure (Diesel)", "Fuel Rail D.", "kPa", {0, 655350}, "inHg", {0, 190052}, {0x9C, 0x47, 0x85, 0x2B},
     400070.0f, 118154.164f, "400070", "118154", {"0", "655.0k", "0", "190.0k"}, none},
    {0x24, "Equivalence Ratio: O2S1", "R O2S1", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S1", "V O2S1", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x25, "Equivalence Ratio: O2S2", "R O2S2", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S2", "V O2S2", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x26, "Equivalence Ratio: O2S3", "R O2S3", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S3", "V O2S3", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x27, "Equivalence Ratio: O2S4", "R O2S4", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S4", "V O2S4", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x28, "Equivalence Ratio: O2S5", "R O2S5", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S5", "V O2S5", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x29, "Equivalence Ratio: O2S6", "R O2S6", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S6", "V O2S6", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x2A, "Equivalence Ratio: O2S7", "R O2S7", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S7", "V O2S7", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x2B, "Equivalence Ratio: O2S8", "R O2S8", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Voltage: O2S8", "V O2S8", "V", {0, 8}, 4.159102f, "4", {"0", "8"}}},
    {0x2C, "Commanded EGR", "EGR", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x2D, "EGR Error", "EGR Error", "%", {-100, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     21.875f, 21.875f, "21", "21", {"-100", "100", "-100", "100"}, none},
    {0x2E, "Commanded Evaporative Purge", "Cmd Purge", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x2F, "Fuel Level Input", "Fuel Level", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x30, "Number of Warm-Ups Since Codes Cleared", "# Warm-Ups", "", {0, 255}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     156.0f, 156.0f, "156", "156", {"0", "255", "0", "255"}, none},
    {0x31, "Distance Traveled Since Codes Cleared", "Cleared Traveled", "Km", {0, 65535}, "miles", {0, 40717}, {0x9C, 0x47, 0x85, 0x2B},
     40007.0f, 24856.35f, "40007", "24856", {"0", "65.0k", "0", "40.0k"}, none},
    {0x32, "Evaporative System Vapor Pressure", "Vapor Pressure", "Pa", {-8192, 8192}, "inHg", {-3, 3}, {0x9C, 0x47, 0x85, 0x2B},
     1809.75f, 0.5344802f, "1809", "0", {"-8192", "8.0k", "-3", "3"}, none},
    {0x33, "Barometric Pressure", "Bar. Pressure", "kPa", {0, 255}, "inHg", {0, 76}, {0x9C, 0x47, 0x85, 0x2B},
     156.0f, 46.07206f, "156", "46", {"0", "255", "0", "76"}, none},
    {0x34, "Equivalence Ratio: O2S1", "R O2S1", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S1", "C O2S1", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x35, "Equivalence Ratio: O2S2", "R O2S2", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S2", "C O2S2", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x36, "Equivalence Ratio: O2S3", "R O2S3", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S3", "C O2S3", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x37, "Equivalence Ratio: O2S4", "R O2S4", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S4", "C O2S4", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x38, "Equivalence Ratio: O2S5", "R O2S5", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S5", "C O2S5", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x39, "Equivalence Ratio: O2S6", "R O2S6", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S6", "C O2S6", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x3A, "Equivalence Ratio: O2S7", "R O2S7", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S7", "C O2S7", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x3B, "Equivalence Ratio: O2S8", "R O2S8", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1.220", "1.220", {"0", "2", "0", "2"},
     Second{"Current: O2S8", "C O2S8", "mA", {-128, 128}, 5.1679688f, "5", {"-128", "128"}}},
    {0x3C, "Catalyst Temperature: Bank 1, Sensor 1", "CT B1S1", "C", {-40, 6514}, "F", {-40, 11694}, {0x9C, 0x47, 0x85, 0x2B},
     3960.7f, 7161.2603f, "3960", "7161", {"-40", "6.0k", "-40", "11.0k"}, none},
    {0x3D, "Catalyst Temperature: Bank 2, Sensor 1", "CT B2S1", "C", {-40, 6514}, "F", {-40, 11694}, {0x9C, 0x47, 0x85, 0x2B},
     3960.7f, 7161.2603f, "3960", "7161", {"-40", "6.0k", "-40", "11.0k"}, none},
    {0x3E, "Catalyst Temperature: Bank 1, Sensor 2", "CT B1S2", "C", {-40, 6514}, "F", {-40, 11694}, {0x9C, 0x47, 0x85, 0x2B},
     3960.7f, 7161.2603f, "3960", "7161", {"-40", "6.0k", "-40", "11.0k"}, none},
    {0x3F, "Catalyst Temperature: Bank 2, Sensor 2", "CT B2S2", "C", {-40, 6514}, "F", {-40, 11694}, {0x9C, 0x47, 0x85, 0x2B},
     3960.7f, 7161.2603f, "3960", "7161", {"-40", "6.0k", "-40", "11.0k"}, none},
    {0x40, none, none, none, noRange, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0.000", "0.000", {none, none, none, none}, none},
    {0x41, "Monitor status this drive cycle", "Monitor status", none, noRange, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     none, none, "0.000", "0.000", {none, none, none, none}, none},
    {0x42, "Control Module Voltage", "Ctrl Voltage", "V", {0, 66}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     40.007f, 40.007f, "40.007", "40.007", {"0", "66", "0", "66"}, none},
    {0x43, "Absolute Load Value", "Abs Load Val", "%", {0, 25700}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     15689.02f, 15689.02f, "15689", "15689", {"0", "25.0k", "0", "25.0k"}, none},
    {0x44, "Command Equivalence Ratio", "Cmd Equiv Ratio", "", {0, 2}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     1.2202135f, 1.2202135f, "1", "1", {"0", "2", "0", "2"}, none},
    {0x45, "Relative Throttle Position", "Rel Throttle Pos", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x46, "Ambient Air Temperature", "Amb Air Temp", "C", {-40, 215}, "F", {-104, 355}, {0x9C, 0x47, 0x85, 0x2B},
     116.0f, 240.8f, "116", "240", {"-40", "215", "-104", "355"}, none},
    {0x47, "Absolute Throttle Position B", "Abs Throt Pos B", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x48, "Absolute Throttle Position C", "Abs Throt Pos C", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x49, "Accelerator Pedal Position D", "Abs Throt Pos D", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x4A, "Accelerator Pedal Position E", "Abs Throt Pos E", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x4B, "Accelerator Pedal Position F", "Abs Throt Pos F", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x4C, "Commanded Throttle Actuator", "Cmd Throttle Act", "%", {0, 100}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     61.17647f, 61.17647f, "61", "61", {"0", "100", "0", "100"}, none},
    {0x4D, "Time Run With MIL On", "MIL Time On", "min", {0, 65535}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     40007.0f, 40007.0f, "40007", "40007", {"0", "65.0k", "0", "65.0k"}, none},
    {0x4E, "Time Since Trouble Codes Cleared", "DTC Cleared Time", "min", {0, 65535}, none, noRange, {0x9C, 0x47, 0x85, 0x2B},
     40007.0f, 40007.0f, "40007", "40007", {"0", "65.0k", "0", "65.0k"}, none},
};
// clang-format on

void PrintTo(const Row& row, std::ostream* out) { *out << "PID " << row.pid; }

bool isTextValued(std::uint32_t pid) {
  return pid == 0x03 || pid == 0x12 || pid == 0x13 || pid == 0x1C || pid == 0x1D || pid == 0x1E;
}

void expectText(const char* stored, const Text& expected, const char* what) {
  if (expected) {
    ASSERT_NE(stored, nullptr) << what;
    EXPECT_EQ(std::string(stored), *expected) << what;
  } else {
    EXPECT_EQ(stored, nullptr) << what << " is " << stored;
  }
}

void expectNumber(const SensorValue& value, const std::optional<float>& expected, const char* what) {
  if (expected) {
    ASSERT_TRUE(std::holds_alternative<float>(value)) << what;
    EXPECT_FLOAT_EQ(std::get<float>(value), *expected) << what;
  } else {
    EXPECT_FALSE(std::holds_alternative<float>(value)) << what;
  }
}

class DescriptorRow : public testing::TestWithParam<Row> {};

TEST_P(DescriptorRow, TableRowAsDefined) {
  const Row& row = GetParam();
  const multi_sensor_t& stored = g_sensorDescriptorTable.at(row.pid);
  EXPECT_EQ(stored.pid, row.pid);
  const sensor_descriptor_t& first = stored.measurement1;
  expectText(first.description, row.name, "long name");
  expectText(first.shortDescription, row.shortName, "short name");
  expectText(first.metricUnit, row.metricUnit, "metric unit");
  expectText(first.imperialUnit, row.imperialUnit, "imperial unit");
  EXPECT_EQ(first.minMetricValue, row.metricRange.min);
  EXPECT_EQ(first.maxMetricValue, row.metricRange.max);
  EXPECT_EQ(first.minImperialValue, row.imperialRange.min);
  EXPECT_EQ(first.maxImperialValue, row.imperialRange.max);
  EXPECT_EQ(first.calcFunction != nullptr, row.metricValue.has_value());

  const sensor_descriptor_t& second = stored.measurement2;
  if (!row.second) {
    EXPECT_EQ(second.description, nullptr);
    EXPECT_EQ(second.calcFunction, nullptr);
    return;
  }
  expectText(second.description, row.second->name, "second long name");
  expectText(second.shortDescription, row.second->shortName, "second short name");
  expectText(second.metricUnit, row.second->unit, "second unit");
  expectText(second.imperialUnit, none, "second imperial unit");
  EXPECT_EQ(second.minMetricValue, row.second->range.min);
  EXPECT_EQ(second.maxMetricValue, row.second->range.max);
  EXPECT_EQ(second.convertFunction, nullptr);
}

TEST_P(DescriptorRow, SensorOnTheRowWithASampleReply) {
  const Row& row = GetParam();
  auto sensor = Sensor::sensorForPID(row.pid);
  ASSERT_TRUE(sensor);
  auto reply = std::make_shared<ScanToolResponse>();
  reply->setMode(0x41);
  reply->setPid(row.pid);
  reply->setData(row.data);
  sensor->setCurrentResponse(reply);

  EXPECT_EQ(sensor->descriptionStringForMeasurement1(), row.name.value_or(""));
  EXPECT_EQ(sensor->shortDescriptionStringForMeasurement1(), row.shortName.value_or(""));
  EXPECT_EQ(sensor->isAlphaValue(), isTextValued(row.pid));
  EXPECT_EQ(sensor->isMultiValue(), row.second.has_value());
  for (bool metric : {true, false}) {
    SCOPED_TRACE(metric ? "metric" : "imperial");
    auto value = sensor->valueForMeasurement1(metric);
    expectNumber(value, metric ? row.metricValue : row.imperialValue, "value");
    if (isTextValued(row.pid) && row.metricText != "0.000") {
      EXPECT_EQ(std::get<std::string>(value), row.metricText);
    }
    EXPECT_EQ(sensor->valueStringForMeasurement1(metric), metric ? row.metricText : row.imperialText);
    EXPECT_EQ(sensor->unitStringForMeasurement1(metric),
              metric || !row.imperialUnit ? row.metricUnit : row.imperialUnit);

    // Imperial falls back to the metric bound where it has none; text-valued PIDs have no range.
    Range range = metric ? row.metricRange : row.imperialRange;
    if (!metric && range.min == kSensorNoRange) range = row.metricRange;
    if (isTextValued(row.pid)) range = noRange;
    EXPECT_EQ(sensor->minValueForMeasurement1(metric), range.min);
    EXPECT_EQ(sensor->maxValueForMeasurement1(metric), range.max);
    const std::size_t at = metric ? 0 : 2;
    EXPECT_EQ(sensor->minValueStringForMeasurement1(metric), row.labels[at]);
    EXPECT_EQ(sensor->maxValueStringForMeasurement1(metric), row.labels[at + 1]);

    if (!row.second) {
      EXPECT_EQ(sensor->valueForMeasurement2(metric), std::nullopt);
      EXPECT_EQ(sensor->valueStringForMeasurement2(metric), std::nullopt);
      EXPECT_EQ(sensor->unitStringForMeasurement2(metric), std::nullopt);
      EXPECT_EQ(sensor->minValueStringForMeasurement2(metric), std::nullopt);
      EXPECT_EQ(sensor->maxValueForMeasurement2(metric), kSensorNoRange);
      continue;
    }
    const Second& two = *row.second;
    auto second = sensor->valueForMeasurement2(metric);
    ASSERT_TRUE(second.has_value());
    EXPECT_FLOAT_EQ(*second, two.value);
    EXPECT_EQ(sensor->valueStringForMeasurement2(metric), two.text);
    EXPECT_EQ(sensor->unitStringForMeasurement2(metric), two.unit);
    EXPECT_EQ(sensor->minValueForMeasurement2(metric), two.range.min);
    EXPECT_EQ(sensor->maxValueForMeasurement2(metric), two.range.max);
    EXPECT_EQ(sensor->minValueStringForMeasurement2(metric), two.labels[0]);
    EXPECT_EQ(sensor->maxValueStringForMeasurement2(metric), two.labels[1]);
  }
  if (row.second) {
    EXPECT_EQ(sensor->descriptionStringForMeasurement2(), row.second->name);
    EXPECT_EQ(sensor->shortDescriptionStringForMeasurement2(), row.second->shortName);
  } else {
    EXPECT_EQ(sensor->descriptionStringForMeasurement2(), std::nullopt);
    EXPECT_EQ(sensor->shortDescriptionStringForMeasurement2(), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(AllRows, DescriptorRow, testing::ValuesIn(kRows), [](const testing::TestParamInfo<Row>& each) {
  char name[16];
  std::snprintf(name, sizeof name, "PID_%02X", each.param.pid);
  return std::string(name);
});

TEST(SensorDescriptorTable, HasOneRowPerPidUpTo0x4E) {
  ASSERT_EQ(kRows.size(), 79u);
  for (std::uint32_t pid = 0; pid < kRows.size(); ++pid) EXPECT_EQ(kRows[pid].pid, pid);
  EXPECT_EQ(g_sensorDescriptorTable.size(), 79u);
  EXPECT_EQ(Sensor::sensorForPID(0x4F), nullptr);
}

TEST(SensorDescriptorTable, RowsNamesAndParticularRows) {
  ASSERT_EQ(g_sensorDescriptorTable.size(), 79u);
  for (std::size_t pid = 0; pid < g_sensorDescriptorTable.size(); ++pid) {
    const multi_sensor_t& row = g_sensorDescriptorTable[pid];
    EXPECT_EQ(row.pid, pid);
    bool family = (pid >= 0x14 && pid <= 0x1B) || (pid >= 0x24 && pid <= 0x2B) || (pid >= 0x34 && pid <= 0x3B);
    EXPECT_EQ(row.measurement2.calcFunction != nullptr, family) << pid;
    if (!family) {
      EXPECT_EQ(row.measurement2.description, nullptr) << pid;
      EXPECT_EQ(row.measurement2.metricUnit, nullptr) << pid;
      EXPECT_EQ(row.measurement2.convertFunction, nullptr) << pid;
    }
  }
  EXPECT_EQ(sensorDescriptorForPID(0x4F), nullptr);
  EXPECT_STREQ(sensorDescriptorForPID(0x4E)->measurement1.description, "Time Since Trouble Codes Cleared");

  struct FamilyNames {
    std::uint32_t pid;
    const char *name1, *short1, *name2, *short2;
  };
  const FamilyNames families[] = {
      {0x14, "Oxygen Voltage: Bank 1, Sensor 1", "OVB1S1", "Short Term Fuel Trim: Bank 1, Sensor 1", "STFB1S1"},
      {0x17, "Oxygen Voltage: Bank 1, Sensor 4", "OVB1S4", "Short Term Fuel Trim: Bank 1, Sensor 4", "STFB1S4"},
      {0x1A, "Oxygen Voltage: Bank 2, Sensor 3", "OVB2S3", "Short Term Fuel Trim: Bank 2, Sensor 3", "STFB2S3"},
      {0x1B, "Oxygen Voltage: Bank 2, Sensor 4", "OVB2S4", "Short Term Fuel Trim: Bank 2, Sensor 4", "STFB2S4"},
      {0x24, "Equivalence Ratio: O2S1", "R O2S1", "Voltage: O2S1", "V O2S1"},
      {0x2B, "Equivalence Ratio: O2S8", "R O2S8", "Voltage: O2S8", "V O2S8"},
      {0x34, "Equivalence Ratio: O2S1", "R O2S1", "Current: O2S1", "C O2S1"},
      {0x3B, "Equivalence Ratio: O2S8", "R O2S8", "Current: O2S8", "C O2S8"},
  };
  for (const auto& family : families) {
    const multi_sensor_t& row = g_sensorDescriptorTable[family.pid];
    EXPECT_STREQ(row.measurement1.description, family.name1);
    EXPECT_STREQ(row.measurement1.shortDescription, family.short1);
    EXPECT_STREQ(row.measurement2.description, family.name2);
    EXPECT_STREQ(row.measurement2.shortDescription, family.short2);
  }

  const auto& table = g_sensorDescriptorTable;
  EXPECT_STREQ(table[0x05].measurement1.metricUnit, "\u02DA" "C");
  EXPECT_STREQ(table[0x05].measurement1.imperialUnit, "\u02DA" "F");
  EXPECT_STREQ(table[0x0F].measurement1.metricUnit, "C");
  EXPECT_STREQ(table[0x3C].measurement1.imperialUnit, "F");
  EXPECT_STREQ(table[0x0E].measurement1.metricUnit, "i");
  EXPECT_STREQ(table[0x24].measurement1.metricUnit, "");
  EXPECT_STREQ(table[0x01].measurement1.shortDescription,
               "Includes Malfunction Indicator Lamp (MIL) status and number of DTCs.");
  EXPECT_EQ(table[0x0A].measurement1.calcFunction, nullptr);
  EXPECT_NE(table[0x0A].measurement1.convertFunction, nullptr);
  EXPECT_EQ(table[0x46].measurement1.minImperialValue, -104);
  EXPECT_EQ(table[0x46].measurement1.maxImperialValue, 355);
  EXPECT_EQ(table[0x0F].measurement1.maxImperialValue, 419);
  EXPECT_EQ(table[0x20].measurement1.description, nullptr);
  EXPECT_EQ(table[0x20].measurement1.maxMetricValue, 0);
  EXPECT_EQ(table[0x20].measurement1.maxImperialValue, 0);
  EXPECT_EQ(table[0x40].measurement1.description, nullptr);
  EXPECT_EQ(table[0x40].measurement1.maxMetricValue, kSensorNoRange);
  EXPECT_EQ(table[0x03].measurement1.minMetricValue, kSensorNoRange);
  EXPECT_EQ(table[0x0C].measurement1.maxImperialValue, kSensorNoRange);
}

}  // namespace
