// custom-parameters.json read as the user writes it: good entries load, each bad one is
// refused with its line and reason while the others still load, formulas only compute.
#include <algorithm>

#include <gtest/gtest.h>

#include "sensors/CustomParameters.h"
#include "sensors/CustomParametersSensors.h"

namespace {

// A good entry with one field replaced (or removed, with an empty value).
std::string entryWith(const std::string& key, const std::string& value) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"name", R"("Transmission Fluid Temperature")"}, {"shortName", R"("TFT")"}, {"header", R"("7e1")"},
      {"service", R"("22")"}, {"pid", R"("1940")"}, {"formula", R"("A-40")"}, {"unit", R"("C")"},
      {"min", "-40"}, {"max", "215"}};
  if (!value.empty() && key != "" && std::none_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; })) {
    fields.emplace_back(key, value);
  }
  std::string text = "{";
  for (auto& [name, json] : fields) {
    if (name == key && value.empty()) continue;
    if (text.size() > 1) text += ", ";
    text += "\"" + name + "\": " + (name == key ? value : json);
  }
  return text + "}";
}

TEST(CustomParameters, GoodFileLoadsEveryEntry) {
  auto file = parseCustomParameters(R"([
    {"name": "Transmission Fluid Temperature", "shortName": "TFT", "header": "7e1", "service": "22", "pid": "1940",
     "formula": "A-40", "unit": "C", "min": -40, "max": 215},
    {"name": "Boost Pressure", "shortName": "BOOST", "service": "21", "pid": "0A",
     "formula": "(A*256+B)/100", "unit": "bar", "min": 0, "max": 3.5}
  ])");
  ASSERT_TRUE(file.refused.empty()) << file.refused.front().text();
  ASSERT_EQ(file.parameters.size(), 2u);
  const auto& tft = file.parameters[0];
  EXPECT_EQ(tft.header, "7E1");
  EXPECT_EQ(tft.requestText(), "221940");
  EXPECT_EQ(tft.bytesRead, 1u);
  EXPECT_EQ(file.parameters[1].requestText(), "210A");
  EXPECT_FALSE(file.parameters[1].header);
  EXPECT_EQ(file.parameters[1].bytesRead, 2u);
  EXPECT_DOUBLE_EQ(file.parameters[1].max, 3.5);
}

TEST(CustomParameters, EachBadEntryIsRefusedWithItsLineAndTheRestLoad) {
  struct Case {
    std::string key, value, reason;
  };
  const std::vector<Case> cases = {
      {"name", "", R"(needs "name")"},
      {"formula", "", R"(needs "formula")"},
      {"min", R"("low")", R"("min" must be a number)"},
      {"max", "-50", R"("min" must be below "max")"},
      {"formula", R"("A+X")", "Unexpected token \"X\""},
      {"formula", R"("A=5")", "assigns a value"},
      {"formula", R"("A,B")", "only one expression"},
      {"formula", R"("A+")", "Unexpected end of expression"},
      {"formula", R"x("system(\"rm\")")x", "Unexpected"},
      {"formula", R"("40")", "reads none of the bytes"},
      {"service", R"("03")", R"(service "03" is not allowed)"},
      {"pid", R"("12345")", "out of range"},
      {"pid", R"("1G")", "not hexadecimal"},
      {"header", R"("800")", "header \"800\""},
      {"colour", R"("red")", R"(unknown field "colour")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.value);
    // The bad entry on line 3 between two good ones.
    auto text = "[\n" + entryWith("", "") + ",\n" + entryWith(c.key, c.value) + ",\n" +
                R"({"name": "Oil Level", "shortName": "OIL", "service": "01", "pid": "F1", "formula": "A*100/255",
                    "unit": "%", "min": 0, "max": 100})" "\n]";
    auto file = parseCustomParameters(text);
    ASSERT_EQ(file.refused.size(), 1u);
    EXPECT_EQ(file.refused[0].entry, 2u);
    EXPECT_EQ(file.refused[0].line, 3u);
    EXPECT_NE(file.refused[0].reason.find(c.reason), std::string::npos) << file.refused[0].reason;
    ASSERT_EQ(file.parameters.size(), 2u);
    EXPECT_EQ(file.parameters[1].shortName, "OIL");
  }
}

TEST(CustomParameters, ABadFileIsRefusedAsAWhole) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"[\n  {\"name\": \"x\",\n  \"unit\" \"C\"}\n]", 3, "not JSON"},
      {R"({"name": "TFT"})", 1, "must be a list"},
      {"", 1, "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto file = parseCustomParameters(c.text);
    EXPECT_TRUE(file.parameters.empty());
    ASSERT_EQ(file.refused.size(), 1u);
    EXPECT_EQ(file.refused[0].entry, 0u);
    EXPECT_EQ(file.refused[0].line, c.line);
    EXPECT_NE(file.refused[0].reason.find(c.reason), std::string::npos) << file.refused[0].reason;
  }
}

TEST(CustomParameters, ADuplicateShortNameIsRefused) {
  // Quotes, commas and brackets in a text do not move the lines.
  auto file = parseCustomParameters("[" + entryWith("name", R"("Quote \\\", [{ in a name")") + ",\n" + entryWith("pid", R"("1941")") + "]");
  ASSERT_EQ(file.refused.size(), 1u);
  EXPECT_EQ(file.refused[0].text(), R"(line 2 (entry 2): short name "TFT" is already used)");
  EXPECT_EQ(file.parameters.size(), 1u);
}

TEST(CustomParameters, FormulasComputeFromTheDataBytes) {
  struct Case {
    std::string formula;
    std::vector<std::uint8_t> data;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"(A*256+B)/10-40", {0x02, 0x58}, 20.0},
      {"A-40", {0x7B, 0xFF}, 83.0},
      {"D", {1, 2, 3}, std::nullopt},  // shorter than the formula reads
      {"A>127 ? A-256 : A", {0xF0}, -16.0},
      {"A/B", {1, 0}, std::nullopt},  // not a finite number
      {"max(A,B)*2", {3, 9}, 18.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    std::string reason;
    auto formula = CustomFormula::compile(c.formula, reason);
    ASSERT_TRUE(formula) << reason;
    EXPECT_EQ(formula->valueOf(c.data), c.value);
  }
}

}  // namespace

// A reply is matched to its parameter by service and PID (both bytes for 22), and its value
// reaches the parameter's sensor as the rows show it.
TEST(CustomParameters, RepliesFindTheirParameterAndItsSensor) {
  auto file = parseCustomParameters(R"([
    {"name": "Oil Life", "shortName": "OIL", "service": "22", "pid": "F40D", "formula": "(A*256+B)/10", "unit": "%", "min": 0, "max": 100},
    {"name": "Boost", "shortName": "BOOST", "header": "7E0", "service": "21", "pid": "0A", "formula": "A/100", "unit": "bar", "min": 0, "max": 2.5}
  ])");
  ASSERT_EQ(file.parameters.size(), 2u);
  EXPECT_EQ(file.parameters[1].request().header, std::optional<std::string>("7E0"));
  EXPECT_EQ(file.parameters[0].request().pidValue(), 0xF40Du);
  CustomParameterSensors sensors(file.parameters);
  struct Case {
    std::uint32_t service, pid;
    Bytes data;
    std::optional<std::size_t> index;
    bool hasValue;
  };
  const Case cases[] = {
      {0x22, 0xF40D, {0x02, 0x58}, 0, true},  // 60 %
      {0x22, 0xF40D, {0x02}, 0, false},       // too few bytes for the formula
      {0x21, 0x0A, {0x7D}, 1, true},          // 1.25 bar
      {0x22, 0x0A, {0x7D}, std::nullopt, false},
      {0x01, 0x0A, {0x7D}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    ScanToolResponse reply;
    reply.setMode(c.service | 0x40);
    reply.setPid(c.pid);
    reply.setData(c.data);
    auto taken = sensors.takeReply(reply);
    EXPECT_EQ(taken ? std::optional<std::size_t>(taken->index) : std::nullopt, c.index) << c.service << " " << c.pid;
    if (taken) {
      EXPECT_EQ(taken->hasValue, c.hasValue) << c.pid;
    }
  }
  EXPECT_EQ(sensors.sensor(0)->valueForMeasurement1(true), SensorValue(60.0f));
  EXPECT_EQ(sensors.sensor(1)->valueForMeasurement1(true), SensorValue(1.25f));
  EXPECT_EQ(sensors.sensor(0)->valueStringForMeasurement1(true), "60");
  EXPECT_EQ(sensors.sensor(1)->valueStringForMeasurement1(true), "1.25") << "a fraction is not cut off";
  EXPECT_EQ(sensors.sensor(1)->maxValueStringForMeasurement1(true), "3") << "the range widened to whole numbers";
  EXPECT_EQ(sensors.sensor(1)->unitStringForMeasurement1(false), "bar") << "the maker's unit in both systems";
  for (const auto& [value, text] : {std::pair{83.0, "83"}, {12.345, "12.35"}, {-0.001, "0"}, {1.5, "1.5"}}) {
    EXPECT_EQ(customValueText(value), text);
  }
}
