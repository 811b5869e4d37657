// Every row of the service 01 parameter table, PID 0x00 to 0xC4, through Sensor: names,
// units, ranges, scale labels, and one sample reply's value and text in metric and imperial
// units. The expected values are typed out below, never read from g_sensorDescriptorTable or
// computed with the formulas, so a swapped name, bound, formula or converter in any row fails.
// The table as a whole: one row per PID, the oxygen-sensor families' second measurement,
// and particular rows' units, bounds and converters.
//
// Formula rows decode the data bytes 9C 47 85 2B (A = 156, B = 71, C = 133, D = 43), those above
// 0x4E the longer 9C 47 85 2B 11 22 33 44 55 (E = 17 ... I = 85) of their many-byte replies; the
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

// Measurement 2 of the PIDs that carry two values; without an imperial unit the imperial side
// shows the metric value, text and labels.
struct Second {
  std::string name, shortName, unit;
  Range range;
  float value;
  std::string text;
  std::array<std::string, 2> labels;  // min, max
  Text imperialUnit = none;
  Range imperialRange = noRange;
  float imperialValue = 0;
  std::string imperialText = {};
  std::array<std::string, 2> imperialLabels = {};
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

const Bytes kLong = {0x9C, 0x47, 0x85, 0x2B, 0x11, 0x22, 0x33, 0x44, 0x55};

// Above 0x4E: a row with more values than two shows its first two; a record-valued or reserved
// row has names (or none) and no value.
const std::vector<Row> kRowsAbove0x4E = {
    {0x4F, "Maximum Equivalence Ratio", "Max Equiv Ratio", "", {0, 255}, none, noRange, kLong,
     156.0f, 156.0f, "156", "156", {"0", "255", "0", "255"},
     Second{"Maximum Intake Manifold Pressure", "Max IMP", "kPa", {0, 2550}, 430.0f, "430", {"0", "2550"}, "inHg", {0, 754}, 126.993503f, "126", {"0", "754"}}},
    {0x50, "Maximum Air Flow Rate", "Max MAF", "g/s", {0, 2550}, "lbs/min", {0, 337}, kLong,
     1560.0f, 205.92f, "1560", "205", {"0", "2.0k", "0", "337"},
     none},
    {0x51, "Fuel Type", "Fuel Type", none, noRange, none, noRange, {0x04},
     none, none, "Diesel", "Diesel", {none, none, none, none}, none},
    {0x52, "Ethanol Fuel Percentage", "Ethanol", "%", {0, 100}, none, noRange, kLong,
     61.1764706f, 61.1764706f, "61", "61", {"0", "100", "0", "100"},
     none},
    {0x53, "Absolute Evap System Vapor Pressure", "Abs Vapor Press", "kPa", {0, 328}, "inHg", {0, 97}, kLong,
     200.035f, 59.0770821f, "200.035", "59.077", {"0", "328", "0", "97"},
     none},
    {0x54, "Evap System Vapor Pressure", "Evap Vapor Press", "Pa", {-32768, 32767}, "inHg", {-10, 10}, kLong,
     -25529.0f, -7.53957472f, "-25529", "-7", {"-32768", "32.0k", "-10", "10"},
     none},
    {0x55, "Short Term Secondary O2 Trim: Bank 1", "STSO2T B1", "%", {-100, 100}, none, noRange, kLong,
     21.875f, 21.875f, "21", "21", {"-100", "100", "-100", "100"},
     Second{"Short Term Secondary O2 Trim: Bank 3", "STSO2T B3", "%", {-100, 100}, -44.53125f, "-44", {"-100", "100"}}},
    {0x56, "Long Term Secondary O2 Trim: Bank 1", "LTSO2T B1", "%", {-100, 100}, none, noRange, kLong,
     21.875f, 21.875f, "21", "21", {"-100", "100", "-100", "100"},
     Second{"Long Term Secondary O2 Trim: Bank 3", "LTSO2T B3", "%", {-100, 100}, -44.53125f, "-44", {"-100", "100"}}},
    {0x57, "Short Term Secondary O2 Trim: Bank 2", "STSO2T B2", "%", {-100, 100}, none, noRange, kLong,
     21.875f, 21.875f, "21", "21", {"-100", "100", "-100", "100"},
     Second{"Short Term Secondary O2 Trim: Bank 4", "STSO2T B4", "%", {-100, 100}, -44.53125f, "-44", {"-100", "100"}}},
    {0x58, "Long Term Secondary O2 Trim: Bank 2", "LTSO2T B2", "%", {-100, 100}, none, noRange, kLong,
     21.875f, 21.875f, "21", "21", {"-100", "100", "-100", "100"},
     Second{"Long Term Secondary O2 Trim: Bank 4", "LTSO2T B4", "%", {-100, 100}, -44.53125f, "-44", {"-100", "100"}}},
    {0x59, "Fuel Rail Absolute Pressure", "Fuel Rail Abs", "kPa", {0, 655350}, "inHg", {0, 193548}, kLong,
     400070.0f, 118154.164f, "400070", "118154", {"0", "655.0k", "0", "193.0k"},
     none},
    {0x5A, "Relative Accelerator Pedal Position", "Rel Pedal Pos", "%", {0, 100}, none, noRange, kLong,
     61.1764706f, 61.1764706f, "61", "61", {"0", "100", "0", "100"},
     none},
    {0x5B, "Hybrid Battery Pack Remaining Life", "Hybrid Battery", "%", {0, 100}, none, noRange, kLong,
     61.1764706f, 61.1764706f, "61", "61", {"0", "100", "0", "100"},
     none},
    {0x5C, "Engine Oil Temperature", "Oil Temp", "C", {-40, 215}, "F", {-40, 419}, kLong,
     116.0f, 240.8f, "116", "240", {"-40", "215", "-40", "419"},
     none},
    {0x5D, "Fuel Injection Timing", "Inj. Timing", "deg", {-210, 302}, none, noRange, kLong,
     102.554688f, 102.554688f, "102.555", "102.555", {"-210", "302", "-210", "302"},
     none},
    {0x5E, "Engine Fuel Rate", "Fuel Rate", "L/h", {0, 3213}, "gal/h", {0, 849}, kLong,
     2000.35f, 528.436565f, "2000.350", "528.437", {"0", "3.0k", "0", "849"},
     none},
    {0x5F, "Emission Requirements", "Emission Std", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x60, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x61, "Driver's Demand Engine Torque", "Demand Torque", "%", {-125, 130}, none, noRange, kLong,
     31.0f, 31.0f, "31", "31", {"-125", "130", "-125", "130"},
     none},
    {0x62, "Actual Engine Torque", "Actual Torque", "%", {-125, 130}, none, noRange, kLong,
     31.0f, 31.0f, "31", "31", {"-125", "130", "-125", "130"},
     none},
    {0x63, "Engine Reference Torque", "Ref Torque", "Nm", {0, 65535}, "lb ft", {0, 48336}, kLong,
     40007.0f, 29507.6489f, "40007", "29507", {"0", "65.0k", "0", "48.0k"},
     none},
    {0x64, "Engine Torque at Idle", "Torque Idle", "%", {-125, 130}, none, noRange, kLong,
     31.0f, 31.0f, "31", "31", {"-125", "130", "-125", "130"},
     Second{"Engine Torque at Point 1", "Torque Pt 1", "%", {-125, 130}, -54.0f, "-54", {"-125", "130"}}},
    {0x65, "Auxiliary Input / Output Status", "Aux I/O", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x66, "Mass Air Flow Sensor A", "MAF A", "g/s", {0, 2048}, "lbs/min", {0, 271}, kLong,
     572.15625f, 75.524625f, "572", "75", {"0", "2.0k", "0", "271"},
     Second{"Mass Air Flow Sensor B", "MAF B", "g/s", {0, 2048}, 344.53125f, "344", {"0", "2048"}, "lbs/min", {0, 271}, 45.478125f, "45", {"0", "271"}}},
    {0x67, "Engine Coolant Temperature: Sensor 1", "ECT 1", "C", {-40, 215}, "F", {-40, 419}, kLong,
     31.0f, 87.8f, "31", "87", {"-40", "215", "-40", "419"},
     Second{"Engine Coolant Temperature: Sensor 2", "ECT 2", "C", {-40, 215}, 93.0f, "93", {"-40", "215"}, "F", {-40, 419}, 199.4f, "199", {"-40", "419"}}},
    {0x68, "Intake Air Temperature: Bank 1, Sensor 1", "IAT B1S1", "C", {-40, 215}, "F", {-40, 419}, kLong,
     31.0f, 87.8f, "31", "87", {"-40", "215", "-40", "419"},
     Second{"Intake Air Temperature: Bank 1, Sensor 2", "IAT B1S2", "C", {-40, 215}, 93.0f, "93", {"-40", "215"}, "F", {-40, 419}, 199.4f, "199", {"-40", "419"}}},
    {0x69, "Commanded EGR Duty Cycle A", "Cmd EGR A", "%", {0, 100}, none, noRange, kLong,
     27.8431373f, 27.8431373f, "27", "27", {"0", "100", "0", "100"},
     Second{"Actual EGR Duty Cycle A", "EGR A", "%", {0, 100}, 52.1568627f, "52", {"0", "100"}}},
    {0x6A, "Commanded Intake Air Flow A", "Cmd Intake Air A", "%", {0, 100}, none, noRange, kLong,
     27.8431373f, 27.8431373f, "27", "27", {"0", "100", "0", "100"},
     Second{"Relative Intake Air Flow Position A", "Rel Intake Air A", "%", {0, 100}, 52.1568627f, "52", {"0", "100"}}},
    {0x6B, "EGR Temperature: Bank 1, Sensor 1", "EGRT B1S1", "C", {-40, 215}, "F", {-40, 419}, kLong,
     31.0f, 87.8f, "31", "87", {"-40", "215", "-40", "419"},
     Second{"EGR Temperature: Bank 1, Sensor 2", "EGRT B1S2", "C", {-40, 215}, 93.0f, "93", {"-40", "215"}, "F", {-40, 419}, 199.4f, "199", {"-40", "419"}}},
    {0x6C, "Commanded Throttle Actuator A", "Cmd Throttle A", "%", {0, 100}, none, noRange, kLong,
     27.8431373f, 27.8431373f, "27", "27", {"0", "100", "0", "100"},
     Second{"Relative Throttle Position A", "Rel Throttle A", "%", {0, 100}, 52.1568627f, "52", {"0", "100"}}},
    {0x6D, "Commanded Fuel Rail Pressure A", "Cmd Rail Press", "kPa", {0, 655350}, "inHg", {0, 193548}, kLong,
     183090.0f, 54072.6521f, "183090", "54072", {"0", "655.0k", "0", "193.0k"},
     Second{"Fuel Rail Pressure A", "Rail Press", "kPa", {0, 655350}, 110250.0f, "110250", {"0", "655350"}, "inHg", {0, 193548}, 32560.5434f, "32560", {"0", "193548"}}},
    {0x6E, "Commanded Injection Control Pressure A", "Cmd Inj Press", "kPa", {0, 655350}, "inHg", {0, 193548}, kLong,
     183090.0f, 54072.6521f, "183090", "54072", {"0", "655.0k", "0", "193.0k"},
     Second{"Injection Control Pressure A", "Inj Press", "kPa", {0, 655350}, 110250.0f, "110250", {"0", "655350"}, "inHg", {0, 193548}, 32560.5434f, "32560", {"0", "193548"}}},
    {0x6F, "Turbocharger Compressor Inlet Pressure A", "Turbo In A", "kPa", {0, 255}, "inHg", {0, 76}, kLong,
     71.0f, 20.9686946f, "71", "20", {"0", "255", "0", "76"},
     Second{"Turbocharger Compressor Inlet Pressure B", "Turbo In B", "kPa", {0, 255}, 133.0f, "133", {"0", "255"}, "inHg", {0, 76}, 39.2793857f, "39", {"0", "76"}}},
    {0x70, "Commanded Boost Pressure A", "Cmd Boost A", "kPa", {0, 2048}, "inHg", {0, 605}, kLong,
     572.15625f, 168.977038f, "572", "168", {"0", "2.0k", "0", "605"},
     Second{"Boost Pressure A", "Boost A", "kPa", {0, 2048}, 273.59375f, "273", {"0", "2048"}, "inHg", {0, 605}, 80.8014619f, "80", {"0", "605"}}},
    {0x71, "Commanded VGT Position A", "Cmd VGT A", "%", {0, 100}, none, noRange, kLong,
     27.8431373f, 27.8431373f, "27", "27", {"0", "100", "0", "100"},
     Second{"VGT Position A", "VGT A", "%", {0, 100}, 52.1568627f, "52", {"0", "100"}}},
    {0x72, "Commanded Wastegate Position A", "Cmd Wastegate A", "%", {0, 100}, none, noRange, kLong,
     27.8431373f, 27.8431373f, "27", "27", {"0", "100", "0", "100"},
     Second{"Wastegate Position A", "Wastegate A", "%", {0, 100}, 52.1568627f, "52", {"0", "100"}}},
    {0x73, "Exhaust Pressure: Bank 1", "Exh Press B1", "kPa", {0, 656}, "inHg", {0, 194}, kLong,
     183.09f, 54.0726521f, "183.090", "54.073", {"0", "656", "0", "194"},
     Second{"Exhaust Pressure: Bank 2", "Exh Press B2", "kPa", {0, 656}, 110.25f, "110.250", {"0", "656"}, "inHg", {0, 194}, 32.5605434f, "32.561", {"0", "194"}}},
    {0x74, "Turbocharger A RPM", "Turbo A RPM", "RPM", {0, 655350}, none, noRange, kLong,
     183090.0f, 183090.0f, "183090", "183090", {"0", "655.0k", "0", "655.0k"},
     Second{"Turbocharger B RPM", "Turbo B RPM", "RPM", {0, 655350}, 110250.0f, "110250", {"0", "655350"}}},
    {0x75, "Turbocharger A Compressor Inlet Temperature", "Turbo A In T", "C", {-40, 215}, "F", {-40, 419}, kLong,
     31.0f, 87.8f, "31", "87", {"-40", "215", "-40", "419"},
     Second{"Turbocharger A Turbine Inlet Temperature", "Turbo A Turb T", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x76, "Turbocharger B Compressor Inlet Temperature", "Turbo B In T", "C", {-40, 215}, "F", {-40, 419}, kLong,
     31.0f, 87.8f, "31", "87", {"-40", "215", "-40", "419"},
     Second{"Turbocharger B Turbine Inlet Temperature", "Turbo B Turb T", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x77, "Charge Air Cooler Temperature: Bank 1, Sensor 1", "CACT B1S1", "C", {-40, 215}, "F", {-40, 419}, kLong,
     31.0f, 87.8f, "31", "87", {"-40", "215", "-40", "419"},
     Second{"Charge Air Cooler Temperature: Bank 1, Sensor 2", "CACT B1S2", "C", {-40, 215}, 93.0f, "93", {"-40", "215"}, "F", {-40, 419}, 199.4f, "199", {"-40", "419"}}},
    {0x78, "Exhaust Gas Temperature: Bank 1, Sensor 1", "EGT B1S1", "C", {-40, 6514}, "F", {-40, 11757}, kLong,
     1790.9f, 3255.62f, "1790", "3255", {"-40", "6.0k", "-40", "11.0k"},
     Second{"Exhaust Gas Temperature: Bank 1, Sensor 2", "EGT B1S2", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x79, "Exhaust Gas Temperature: Bank 2, Sensor 1", "EGT B2S1", "C", {-40, 6514}, "F", {-40, 11757}, kLong,
     1790.9f, 3255.62f, "1790", "3255", {"-40", "6.0k", "-40", "11.0k"},
     Second{"Exhaust Gas Temperature: Bank 2, Sensor 2", "EGT B2S2", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x7A, "Particulate Filter Pressure Drop: Bank 1", "DPF dP B1", "kPa", {-328, 328}, "inHg", {-97, 97}, kLong,
     183.09f, 54.0726521f, "183.090", "54.073", {"-328", "328", "-97", "97"},
     Second{"Particulate Filter Inlet Pressure: Bank 1", "DPF In B1", "kPa", {0, 656}, 110.25f, "110.250", {"0", "656"}, "inHg", {0, 194}, 32.5605434f, "32.561", {"0", "194"}}},
    {0x7B, "Particulate Filter Pressure Drop: Bank 2", "DPF dP B2", "kPa", {-328, 328}, "inHg", {-97, 97}, kLong,
     183.09f, 54.0726521f, "183.090", "54.073", {"-328", "328", "-97", "97"},
     Second{"Particulate Filter Inlet Pressure: Bank 2", "DPF In B2", "kPa", {0, 656}, 110.25f, "110.250", {"0", "656"}, "inHg", {0, 194}, 32.5605434f, "32.561", {"0", "194"}}},
    {0x7C, "Particulate Filter Inlet Temperature: Bank 1", "DPF In T B1", "C", {-40, 6514}, "F", {-40, 11757}, kLong,
     1790.9f, 3255.62f, "1790", "3255", {"-40", "6.0k", "-40", "11.0k"},
     Second{"Particulate Filter Outlet Temperature: Bank 1", "DPF Out T B1", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x7D, "NOx Not-To-Exceed Control Area Status", "NOx NTE", none, noRange, none, noRange, {0x05},
     none, none, "Inside, Carve-out", "Inside, Carve-out", {none, none, none, none}, none},
    {0x7E, "PM Not-To-Exceed Control Area Status", "PM NTE", none, noRange, none, noRange, {0x02},
     none, none, "Outside", "Outside", {none, none, none, none}, none},
    // 1800014 s and 360000 s: sample bytes of a real engine's hours, which a 32-bit value holds to the shown digits.
    {0x7F, "Total Engine Run Time", "Total Run Time", "h", {0, 1193047}, none, noRange, {0x00, 0x00, 0x1B, 0x77, 0x4E, 0x00, 0x05, 0x7E, 0x40},
     500.003889f, 500.003889f, "500.004", "500.004", {"0", "1193.0k", "0", "1193.0k"},
     Second{"Total Engine Idle Run Time", "Idle Run Time", "h", {0, 1193047}, 100.0f, "100.000", {"0", "1193047"}}},
    {0x80, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x81, "Run Time for AECD #1 to #5", "AECD 1-5", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x82, "Run Time for AECD #6 to #10", "AECD 6-10", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x83, "NOx Concentration: Bank 1, Sensor 1", "NOx B1S1", "ppm", {0, 65535}, none, noRange, kLong,
     18309.0f, 18309.0f, "18309", "18309", {"0", "65.0k", "0", "65.0k"},
     Second{"NOx Concentration: Bank 2, Sensor 1", "NOx B2S1", "ppm", {0, 65535}, 11025.0f, "11025", {"0", "65535"}}},
    {0x84, "Manifold Surface Temperature", "Manifold Temp", "C", {-40, 215}, "F", {-40, 419}, kLong,
     116.0f, 240.8f, "116", "240", {"-40", "215", "-40", "419"},
     none},
    {0x85, "NOx Reagent Tank Level", "Reagent Level", "%", {0, 100}, none, noRange, kLong,
     13.3333333f, 13.3333333f, "13.333", "13.333", {"0", "100", "0", "100"},
     Second{"Average Reagent Consumption", "Reagent Rate", "L/h", {0, 328}, 91.545f, "91.545", {"0", "328"}, "gal/h", {0, 87}, 24.1836305f, "24.184", {"0", "87"}}},
    {0x86, "Particulate Matter: Bank 1, Sensor 1", "PM B1S1", "mg/m3", {0, 820}, none, noRange, kLong,
     228.8625f, 228.8625f, "228.863", "228.863", {"0", "820", "0", "820"},
     Second{"Particulate Matter: Bank 2, Sensor 1", "PM B2S1", "mg/m3", {0, 820}, 137.8125f, "137.812", {"0", "820"}}},
    {0x87, "Intake Manifold Absolute Pressure A", "IMP A", "kPa", {0, 2048}, "inHg", {0, 605}, kLong,
     572.15625f, 168.977038f, "572", "168", {"0", "2.0k", "0", "605"},
     Second{"Intake Manifold Absolute Pressure B", "IMP B", "kPa", {0, 2048}, 344.53125f, "344", {"0", "2048"}, "inHg", {0, 605}, 101.751698f, "101", {"0", "605"}}},
    {0x88, "SCR Inducement System", "SCR Inducement", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x89, "Run Time for AECD #11 to #15", "AECD 11-15", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x8A, "Run Time for AECD #16 to #20", "AECD 16-20", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x8B, "Diesel Aftertreatment", "Aftertreatment", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x8C, "O2 Sensor (Wide Range)", "O2 Wide Range", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x8D, "Throttle Position G", "Throttle Pos G", "%", {0, 100}, none, noRange, kLong,
     61.1764706f, 61.1764706f, "61", "61", {"0", "100", "0", "100"},
     none},
    {0x8E, "Engine Friction Percent Torque", "Friction Torque", "%", {-125, 130}, none, noRange, kLong,
     31.0f, 31.0f, "31", "31", {"-125", "130", "-125", "130"},
     none},
    {0x8F, "Particulate Matter Sensor: Bank 1 and 2", "PM Sensors", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x90, "WWH-OBD Vehicle OBD System Information", "WWH-OBD Info", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x91, "WWH-OBD ECU OBD System Information", "WWH-OBD ECU", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x92, "Fuel System Control", "Fuel Sys Ctrl", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x93, "WWH-OBD Counters Support", "WWH-OBD Count", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x94, "NOx Warning and Inducement System", "NOx Warning", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x95, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x96, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x97, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x98, "Exhaust Gas Temperature: Bank 1, Sensor 5", "EGT B1S5", "C", {-40, 6514}, "F", {-40, 11757}, kLong,
     1790.9f, 3255.62f, "1790", "3255", {"-40", "6.0k", "-40", "11.0k"},
     Second{"Exhaust Gas Temperature: Bank 1, Sensor 6", "EGT B1S6", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x99, "Exhaust Gas Temperature: Bank 2, Sensor 5", "EGT B2S5", "C", {-40, 6514}, "F", {-40, 11757}, kLong,
     1790.9f, 3255.62f, "1790", "3255", {"-40", "6.0k", "-40", "11.0k"},
     Second{"Exhaust Gas Temperature: Bank 2, Sensor 6", "EGT B2S6", "C", {-40, 6514}, 1062.5f, "1062", {"-40", "6514"}, "F", {-40, 11757}, 1944.5f, "1944", {"-40", "11757"}}},
    {0x9A, "Hybrid Battery Pack Voltage", "Hybrid Volts", "V", {0, 1024}, none, noRange, kLong,
     532.671875f, 532.671875f, "532.672", "532.672", {"0", "1.0k", "0", "1.0k"},
     Second{"Hybrid Battery Pack Current", "Hybrid Amps", "A", {-3277, 3277}, 438.6f, "438.600", {"-3277", "3277"}}},
    {0x9B, "Diesel Exhaust Fluid Level", "DEF Level", "%", {0, 100}, none, noRange, kLong,
     16.8627451f, 16.8627451f, "16", "16", {"0", "100", "0", "100"},
     Second{"Diesel Exhaust Fluid Temperature", "DEF Temp", "C", {-40, 215}, 93.0f, "93", {"-40", "215"}, "F", {-40, 419}, 199.4f, "199", {"-40", "419"}}},
    {0x9C, "O2 Sensor Data", "O2 Data", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0x9D, "Engine Fuel Mass Rate", "Eng Fuel Mass", "g/s", {0, 1311}, "lbs/min", {0, 174}, kLong,
     800.14f, 105.61848f, "800.140", "105.618", {"0", "1.0k", "0", "174"},
     Second{"Vehicle Fuel Mass Rate", "Veh Fuel Mass", "g/s", {0, 1311}, 681.82f, "681.820", {"0", "1311"}, "lbs/min", {0, 174}, 90.00024f, "90.000", {"0", "174"}}},
    {0x9E, "Engine Exhaust Flow Rate", "Exhaust Flow", "kg/h", {0, 13107}, "lb/h", {0, 28896}, kLong,
     8001.4f, 17640.0674f, "8001", "17640", {"0", "13.0k", "0", "28.0k"},
     none},
    {0x9F, "Fuel System Percentage Use", "Fuel Sys Use", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xA0, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xA1, "Corrected NOx Concentration: Bank 1, Sensor 1", "NOx Corr B1S1", "ppm", {0, 65535}, none, noRange, kLong,
     18309.0f, 18309.0f, "18309", "18309", {"0", "65.0k", "0", "65.0k"},
     Second{"Corrected NOx Concentration: Bank 2, Sensor 1", "NOx Corr B2S1", "ppm", {0, 65535}, 11025.0f, "11025", {"0", "65535"}}},
    {0xA2, "Cylinder Fuel Rate", "Cyl Fuel Rate", "mg/stroke", {0, 2048}, none, noRange, kLong,
     1250.21875f, 1250.21875f, "1250.219", "1250.219", {"0", "2.0k", "0", "2.0k"},
     none},
    {0xA3, "Evap System Vapor Pressure (Wide Range)", "Evap Wide", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xA4, "Transmission Actual Gear", "Gear", "", {0, 15}, none, noRange, kLong,
     4.0f, 4.0f, "4.000", "4.000", {"0", "15", "0", "15"},
     Second{"Transmission Gear Ratio", "Gear Ratio", "", {0, 66}, 34.091f, "34.091", {"0", "66"}}},
    {0xA5, "Commanded Diesel Exhaust Fluid Dosing", "DEF Dosing", "%", {0, 128}, none, noRange, kLong,
     35.5f, 35.5f, "35", "35", {"0", "128", "0", "128"},
     none},
    // 2000007 tenths of a kilometre.
    {0xA6, "Odometer", "Odometer", "Km", {0, 429496730}, "miles", {0, 266846318}, {0x00, 0x1E, 0x84, 0x87},
     200000.7f, 124260.435f, "200000", "124260", {"0", "429496.0k", "0", "266846.0k"},
     none},
    {0xA7, "NOx Concentration: Sensors 3 and 4", "NOx 3-4", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xA8, "Corrected NOx Concentration: Sensors 3 and 4", "NOx Corr 3-4", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xA9, "ABS Disable Switch State", "ABS Switch", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xAA, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xAB, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xAC, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xAD, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xAE, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xAF, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB0, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB1, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB2, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB3, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB4, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB5, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB6, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB7, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB8, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xB9, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xBA, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xBB, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xBC, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xBD, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xBE, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xBF, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xC0, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xC1, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xC2, none, none, none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xC3, "Drive Condition Data", "Drive Condition", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},
    {0xC4, "Engine Idle and Stop Requests", "Idle/Stop Request", none, noRange, none, noRange, kLong,
     none, none, "0", "0", {none, none, none, none}, none},

};
// clang-format on

void PrintTo(const Row& row, std::ostream* out) { *out << "PID " << row.pid; }

bool isTextValued(std::uint32_t pid) {
  return pid == 0x03 || pid == 0x12 || pid == 0x13 || pid == 0x1C || pid == 0x1D || pid == 0x1E || pid == 0x51 ||
         pid == 0x7D || pid == 0x7E;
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
  expectText(second.imperialUnit, row.second->imperialUnit, "second imperial unit");
  EXPECT_EQ(second.minMetricValue, row.second->range.min);
  EXPECT_EQ(second.maxMetricValue, row.second->range.max);
  EXPECT_EQ(second.minImperialValue, row.second->imperialRange.min);
  EXPECT_EQ(second.maxImperialValue, row.second->imperialRange.max);
  EXPECT_EQ(second.convertFunction != nullptr, row.second->imperialUnit.has_value());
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
    const bool own = !metric && two.imperialUnit.has_value();  // the imperial side of its own
    auto second = sensor->valueForMeasurement2(metric);
    ASSERT_TRUE(second.has_value());
    EXPECT_FLOAT_EQ(*second, own ? two.imperialValue : two.value);
    EXPECT_EQ(sensor->valueStringForMeasurement2(metric), own ? two.imperialText : two.text);
    EXPECT_EQ(sensor->unitStringForMeasurement2(metric), own ? *two.imperialUnit : two.unit);
    const Range range2 = own ? two.imperialRange : two.range;
    EXPECT_EQ(sensor->minValueForMeasurement2(metric), range2.min);
    EXPECT_EQ(sensor->maxValueForMeasurement2(metric), range2.max);
    const auto& labels2 = own ? two.imperialLabels : two.labels;
    EXPECT_EQ(sensor->minValueStringForMeasurement2(metric), labels2[0]);
    EXPECT_EQ(sensor->maxValueStringForMeasurement2(metric), labels2[1]);
  }
  if (row.second) {
    EXPECT_EQ(sensor->descriptionStringForMeasurement2(), row.second->name);
    EXPECT_EQ(sensor->shortDescriptionStringForMeasurement2(), row.second->shortName);
  } else {
    EXPECT_EQ(sensor->descriptionStringForMeasurement2(), std::nullopt);
    EXPECT_EQ(sensor->shortDescriptionStringForMeasurement2(), std::nullopt);
  }
}

std::string rowName(const testing::TestParamInfo<Row>& each) {
  char name[16];
  std::snprintf(name, sizeof name, "PID_%02X", each.param.pid);
  return std::string(name);
}

INSTANTIATE_TEST_SUITE_P(AllRows, DescriptorRow, testing::ValuesIn(kRows), rowName);
INSTANTIATE_TEST_SUITE_P(RowsAbove0x4E, DescriptorRow, testing::ValuesIn(kRowsAbove0x4E), rowName);

TEST(SensorDescriptorTable, HasOneRowPerPidUpTo0xC4) {
  ASSERT_EQ(kRows.size(), 79u);
  for (std::uint32_t pid = 0; pid < kRows.size(); ++pid) EXPECT_EQ(kRows[pid].pid, pid);
  ASSERT_EQ(kRowsAbove0x4E.size(), 0xC5u - 0x4Fu);
  for (std::uint32_t i = 0; i < kRowsAbove0x4E.size(); ++i) EXPECT_EQ(kRowsAbove0x4E[i].pid, 0x4F + i);
  EXPECT_EQ(g_sensorDescriptorTable.size(), 0xC5u);
  EXPECT_EQ(Sensor::sensorForPID(0xC5), nullptr);
}

TEST(SensorDescriptorTable, RowsNamesAndParticularRows) {
  ASSERT_EQ(g_sensorDescriptorTable.size(), 0xC5u);
  for (std::size_t pid = 0; pid <= kSensorHighestDefaultPID; ++pid) {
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
  EXPECT_EQ(sensorDescriptorForPID(0xC5), nullptr);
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
