// drivanta-cli decode: the JSON a user reads, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace {

ProgramResult decode(const std::vector<std::string>& args) {
  TemporaryHome home;
  std::vector<std::string> all{"decode"};
  all.insert(all.end(), args.begin(), args.end());
  return runCli(home, all);
}

}  // namespace

TEST(DecodeCommand, PrintsOneJsonObjectPerReply) {
  struct Case {
    std::vector<std::string> args;
    std::string json;
    int status = 0;
  };
  const Case cases[] = {
      {{"41 05 7B"},
       R"({"service":1,"pid":"05","measurements":[{"name":"Engine Coolant Temperature","short":"ECT","value":83,)"
       R"("text":"83","unit":"˚C","min":-40,"max":215,"minLabel":"-40","maxLabel":"215"}]})"},
      {{"41057B", "--imperial"},
       R"({"service":1,"pid":"05","measurements":[{"name":"Engine Coolant Temperature","short":"ECT","value":181.4,)"
       R"("text":"181","unit":"˚F","min":-40,"max":419,"minLabel":"-40","maxLabel":"419"}]})"},
      {{"41 0C 1A F8", "--imperial"},
       R"({"service":1,"pid":"0C","measurements":[{"name":"Engine RPM","short":"RPM","value":1726,"text":"1726",)"
       R"("unit":"RPM","min":0,"max":16384,"minLabel":"0","maxLabel":"16.0k"}]})"},
      {{"41 14 5A 80"},
       R"({"service":1,"pid":"14","measurements":[{"name":"Oxygen Voltage: Bank 1, Sensor 1","short":"OVB1S1",)"
       R"("value":0.45,"text":"0.450","unit":"V","min":0,"max":2,"minLabel":"0","maxLabel":"2"},)"
       R"({"name":"Short Term Fuel Trim: Bank 1, Sensor 1","short":"STFB1S1","value":0,"text":"0","unit":"%",)"
       R"("min":0,"max":100,"minLabel":"0","maxLabel":"100"}]})"},
      {{"41 03 02 00"},
       R"({"service":1,"pid":"03","measurements":[{"name":"Fuel System Status","short":"Fuel Status",)"
       R"("value":"Closed Loop","text":"Closed Loop","unit":null,"min":null,"max":null,"minLabel":null,)"
       R"("maxLabel":null}]})"},
      {{"41 0C 1A"},  // too short for the formula: no value
       R"({"service":1,"pid":"0C","measurements":[{"name":"Engine RPM","short":"RPM","value":null,"text":"0",)"
       R"("unit":"RPM","min":0,"max":16384,"minLabel":"0","maxLabel":"16.0k"}]})",
       1},
      {{"7F 01 12"}, R"({"negativeResponse":true,"service":1,"code":18,"reason":"sub-function not supported"})"},
      {{"41 01 83 07 65 04"},
       R"({"service":1,"pid":"01","measurements":[{"name":"Monitor status since DTCs cleared",)"
       R"("short":"Includes Malfunction Indicator Lamp (MIL) status and number of DTCs.","value":null,)"
       R"("text":"0.000","unit":null,"min":null,"max":null,"minLabel":null,"maxLabel":null}],)"
       R"("mil":true,"troubleCodes":3})"},
      {{"43 01 33 00 00 00 00"}, R"({"service":3,"codes":["P0133"]})"},  // K-line: padding is no code
      {{"47", "03", "01"}, R"({"service":7,"codes":["P0301"]})"},
      // CAN: an odd number of bytes after the service byte, the first of them the count.
      {{"43 01 01 33"}, R"({"service":3,"codes":["P0133"]})"},
      {{"43 02 01 33 03 00 00 00"}, R"({"service":3,"codes":["P0133","P0300"]})"},  // padded frame
      {{"4A 00"}, R"({"service":10,"codes":[]})"},
      {{"43 01 01 33 00", "--can"}, R"({"service":3,"codes":["P0133"]})"},
      {{"43 01 01", "--can"}, R"({"service":3,"codes":[]})", 1},  // one code announced, half of it there
      {{"43 01"}, R"({"service":3,"codes":[]})", 1},
      {{"43"}, R"({"service":3,"codes":[]})", 1},
  };
  for (const Case& c : cases) {
    ProgramResult result = decode(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[0] << "\n" << result.err;
    EXPECT_EQ(result.out, c.json + "\n") << c.args[0];
  }
}

TEST(DecodeCommand, ShortReplySaysSo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"41 0C 1A"}, "the reply is too short for Engine RPM"},
      {{"43 01 01", "--can"}, "the reply was cut short: 1 code announced, 0 there"},
      {{"43"}, "the reply holds no codes field"},
      {{"7F 01"}, "a negative response (7F) carries the refused service and its response code"},
  };
  for (const auto& [args, said] : cases) {
    ProgramResult result = decode(args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.err, "drivanta-cli: decode: " + said + "\n") << args[0];
  }
}

TEST(DecodeCommand, RefusesWhatIsNoReply) {
  const std::vector<std::string> refused[] = {
      {"4G 05 7B"}, {"41 05 7"}, {""}, {}, {"   "}, {"41 4F 00"}, {"41 FF 00"}, {"41"}, {"41 05 7B", "--kelvin"},
  };
  for (const auto& args : refused) {
    ProgramResult result = decode(args);
    std::string shown = args.empty() ? "(nothing)" : args[0];
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err.rfind("drivanta-cli: ", 0), 0u) << shown << ": " << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << shown << ": one line, " << result.err;
  }
  EXPECT_NE(decode({"41 4F 00"}).err.find("4F"), std::string::npos);
  EXPECT_NE(decode({"4G 05 7B"}).err.find("\"4G\" is not hexadecimal"), std::string::npos);
}
