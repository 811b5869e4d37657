#include "sensors/MonitorTests.h"

#include <cstdio>

namespace monitortests {
namespace {

constexpr std::uint8_t kMonitorReplyService = 0x46;
constexpr std::size_t kTestBytes = 8;

struct Scaling {
  std::uint8_t id;
  double factor;
  double offset;
  const char* unit;
};

// SAE J1979 unit and scaling IDs; 0x80 and above are read as signed numbers.
constexpr Scaling kScalings[] = {
    {0x01, 1, 0, ""},          {0x02, 0.1, 0, ""},        {0x03, 0.01, 0, ""},        {0x04, 0.001, 0, ""},
    {0x05, 0.0000305, 0, ""},  {0x06, 0.000305, 0, ""},   {0x07, 0.25, 0, "rpm"},     {0x08, 0.01, 0, "km/h"},
    {0x09, 1, 0, "km/h"},      {0x0A, 0.122, 0, "mV"},    {0x0B, 0.001, 0, "V"},      {0x0C, 0.01, 0, "V"},
    {0x0D, 0.00390625, 0, "mA"}, {0x0E, 0.001, 0, "A"},   {0x0F, 0.01, 0, "A"},       {0x10, 1, 0, "ms"},
    {0x11, 0.1, 0, "s"},         {0x12, 1, 0, "s"},         {0x13, 1, 0, "m\u2126"},    {0x14, 1, 0, "\u2126"},
    {0x15, 1, 0, "k\u2126"},   {0x16, 0.1, -40, "\u00B0C"}, {0x17, 0.01, 0, "kPa"},   {0x18, 0.0117, 0, "kPa"},
    {0x19, 0.079, 0, "kPa"},   {0x1A, 1, 0, "kPa"},       {0x1B, 10, 0, "kPa"},       {0x1C, 0.01, 0, "\u00B0"},
    {0x1D, 0.5, 0, "\u00B0"},  {0x1E, 0.0000305, 0, ""},  {0x1F, 0.05, 0, ""},        {0x20, 0.00390625, 0, ""},
    {0x21, 1, 0, "mHz"},       {0x22, 1, 0, "Hz"},        {0x23, 1, 0, "kHz"},        {0x24, 1, 0, "counts"},
    {0x25, 1, 0, "km"},        {0x26, 0.1, 0, "mV/ms"},   {0x27, 0.01, 0, "g/s"},     {0x28, 1, 0, "g/s"},
    {0x29, 0.25, 0, "Pa/s"},   {0x2A, 0.001, 0, "kg/h"},  {0x2B, 1, 0, "switches"},   {0x2C, 0.01, 0, "g/cyl"},
    {0x2D, 0.01, 0, "mg/stroke"}, {0x2F, 0.01, 0, "%"},   {0x30, 0.001526, 0, "%"},   {0x31, 0.001, 0, "L"},
    {0x34, 1, 0, "min"},       {0x35, 10, 0, "ms"},
    {0x81, 1, 0, ""},          {0x82, 0.1, 0, ""},        {0x83, 0.01, 0, ""},        {0x84, 0.001, 0, ""},
    {0x85, 0.0000305, 0, ""},  {0x86, 0.000305, 0, ""},   {0x8A, 0.122, 0, "mV"},     {0x8B, 0.001, 0, "V"},
    {0x8C, 0.01, 0, "V"},      {0x8D, 0.00390625, 0, "mA"}, {0x8E, 0.001, 0, "A"},    {0x90, 1, 0, "ms"},
    {0x96, 0.1, 0, "\u00B0C"}, {0x9C, 0.01, 0, "\u00B0"}, {0x9D, 0.5, 0, "\u00B0"},   {0xA8, 1, 0, "g/s"},
    {0xA9, 0.25, 0, "Pa/s"},   {0xAF, 0.01, 0, "%"},      {0xFC, 0.01, 0, "kPa"},     {0xFD, 0.001, 0, "kPa"},
    {0xFE, 0.25, 0, "Pa"},
};

const Scaling* scalingOf(std::uint8_t id) {
  for (const Scaling& scaling : kScalings) {
    if (scaling.id == id) return &scaling;
  }
  return nullptr;
}

double numberOf(std::uint8_t high, std::uint8_t low, bool isSigned) {
  auto raw = static_cast<std::uint16_t>(high << 8 | low);
  return isSigned ? static_cast<double>(static_cast<std::int16_t>(raw)) : static_cast<double>(raw);
}

struct NamedMonitor {
  std::uint8_t mid;
  const char* name;
};

constexpr NamedMonitor kMonitorNames[] = {
    {0x21, "Catalyst monitor, bank 1"},   {0x22, "Catalyst monitor, bank 2"},
    {0x31, "EGR monitor, bank 1"},        {0x32, "EGR monitor, bank 2"},
    {0x35, "VVT monitor, bank 1"},        {0x36, "VVT monitor, bank 2"},
    {0x39, "Evaporative system monitor (cap off / 0.150\")"},
    {0x3A, "Evaporative system monitor (0.090\")"},
    {0x3B, "Evaporative system monitor (0.040\")"},
    {0x3C, "Evaporative system monitor (0.020\")"},
    {0x3D, "Purge flow monitor"},
    {0x61, "Heated catalyst monitor, bank 1"}, {0x62, "Heated catalyst monitor, bank 2"},
    {0x71, "Secondary air monitor 1"},    {0x72, "Secondary air monitor 2"},
    {0x81, "Fuel system monitor, bank 1"}, {0x82, "Fuel system monitor, bank 2"},
    {0xA1, "Misfire monitor, general data"},
};

constexpr const char* kOxygenSensorTests[] = {
    "rich to lean sensor threshold voltage",   "lean to rich sensor threshold voltage",
    "low sensor voltage for switch time",      "high sensor voltage for switch time",
    "rich to lean sensor switch time",         "lean to rich sensor switch time",
    "minimum sensor voltage for test cycle",   "maximum sensor voltage for test cycle",
    "time between sensor transitions",         "sensor period",
};

std::string hexByte(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
  return text;
}

MonitorTestReading readCanLayout(const Bytes& message) {
  MonitorTestReading reading;
  std::size_t at = 2;
  for (; at + kTestBytes <= message.size(); at += kTestBytes) {
    MonitorTestResult test;
    test.mid = message[1];
    test.tid = message[at];
    test.unitAndScaling = message[at + 1];
    if (test.tid == 0x00 && test.unitAndScaling == 0x00) continue;  // padding
    const Scaling* scaling = scalingOf(test.unitAndScaling);
    bool isSigned = test.unitAndScaling >= 0x80;
    double raw[3] = {numberOf(message[at + 2], message[at + 3], isSigned), numberOf(message[at + 4], message[at + 5], isSigned),
                     numberOf(message[at + 6], message[at + 7], isSigned)};
    test.passed = raw[1] <= raw[0] && raw[0] <= raw[2];
    test.scalingKnown = scaling != nullptr;
    double factor = scaling ? scaling->factor : 1;
    double offset = scaling ? scaling->offset : 0;
    test.value = raw[0] * factor + offset;
    test.minimum = raw[1] * factor + offset;
    test.maximum = raw[2] * factor + offset;
    test.unit = scaling ? scaling->unit : "";
    reading.tests.push_back(test);
  }
  // Fewer than eight bytes after the last whole test: zeros are padding, anything else a cut.
  for (std::size_t i = at; i < message.size(); ++i) {
    if (message[i] != 0x00) {
      reading.problem = "the results of monitor " + hexByte(message[1]) + " end in part of a test";
      break;
    }
  }
  return reading;
}

constexpr std::size_t kOlderLayoutBytes = 7;  // 46, TID, limit type and component, value, limit
constexpr std::uint8_t kLimitIsMinimum = 0x80;

MonitorTestReading readOlderLayout(const Bytes& message) {
  MonitorTestReading reading;
  if (message.size() < kOlderLayoutBytes) {
    reading.problem = "the result of test " + hexByte(message[1]) + " is cut short";
    return reading;
  }
  MonitorTestResult test;
  test.tid = message[1];
  test.componentId = static_cast<std::uint8_t>(message[2] & ~kLimitIsMinimum);
  test.value = numberOf(message[3], message[4], false);
  double limit = numberOf(message[5], message[6], false);
  if (message[2] & kLimitIsMinimum) {
    test.minimum = limit;
    test.passed = test.value >= limit;
  } else {
    test.maximum = limit;
    test.passed = test.value <= limit;
  }
  reading.tests.push_back(test);
  return reading;
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace
}  // namespace monitortests

MonitorTestReading readMonitorTests(const Bytes& message, bool can) {
  using namespace monitortests;
  if (message.size() < 2 || message[0] != kMonitorReplyService) return {};
  return can ? readCanLayout(message) : readOlderLayout(message);
}

std::string monitorName(std::uint8_t mid) {
  using namespace monitortests;
  if (mid >= 0x01 && mid <= 0x10) {
    unsigned index = mid - 1u;
    return "Oxygen sensor monitor, bank " + std::to_string(index / 4 + 1) + " sensor " + std::to_string(index % 4 + 1);
  }
  if (mid >= 0x41 && mid <= 0x50) {
    unsigned index = mid - 0x41u;
    return "Oxygen sensor heater monitor, bank " + std::to_string(index / 4 + 1) + " sensor " + std::to_string(index % 4 + 1);
  }
  if (mid >= 0xA2 && mid <= 0xAD) return "Misfire monitor, cylinder " + std::to_string(mid - 0xA1);
  for (const NamedMonitor& named : kMonitorNames) {
    if (named.mid == mid) return named.name;
  }
  return "monitor " + hexByte(mid);
}

std::string monitorTestName(std::uint8_t tid) {
  using namespace monitortests;
  if (tid >= 0x01 && tid <= 0x0A) return kOxygenSensorTests[tid - 1];
  if (tid == 0x0B) return "misfire counts, average of the last 10 drive cycles";
  if (tid == 0x0C) return "misfire counts, last or current drive cycle";
  if (tid >= 0x80) return "test " + hexByte(tid) + " (manufacturer's)";
  return "test " + hexByte(tid);
}

std::string monitorOfTest(const MonitorTestResult& test) {
  if (test.componentId) return "component " + monitortests::hexByte(*test.componentId);
  return monitorName(test.mid);
}

std::string monitorTestValueText(const MonitorTestResult& test) {
  std::string unit = test.unit.empty() ? "" : " " + test.unit;
  return monitortests::numberText(test.value) + unit;
}

std::string monitorTestLimitsText(const MonitorTestResult& test) {
  using monitortests::numberText;
  std::string unit = test.unit.empty() ? "" : " " + test.unit;
  if (test.minimum && test.maximum) return numberText(*test.minimum) + " to " + numberText(*test.maximum) + unit;
  if (test.maximum) return "at most " + numberText(*test.maximum) + unit;
  if (test.minimum) return "at least " + numberText(*test.minimum) + unit;
  return "none";
}
