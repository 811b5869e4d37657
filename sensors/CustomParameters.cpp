#include "sensors/CustomParameters.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <muParser.h>

#include "platform/BoundedJson.h"
#include "platform/Files.h"

namespace custom_parameters {
namespace {

constexpr std::array<const char*, 4> kByteNames = {"A", "B", "C", "D"};

// Refused entries say why in one message; the first fault found is the one reported.
struct EntryFault {
  std::string reason;
};

std::optional<std::uint32_t> hexNumber(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

const nlohmann::json& field(const nlohmann::json& entry, const char* key) {
  if (!entry.contains(key)) throw EntryFault{std::string("needs \"") + key + "\""};
  return entry.at(key);
}

std::string textField(const nlohmann::json& entry, const char* key) {
  const auto& value = field(entry, key);
  if (!value.is_string()) throw EntryFault{std::string("\"") + key + "\" must be a text"};
  return value.get<std::string>();
}

double numberField(const nlohmann::json& entry, const char* key) {
  const auto& value = field(entry, key);
  if (!value.is_number()) throw EntryFault{std::string("\"") + key + "\" must be a number"};
  return value.get<double>();
}

std::uint8_t serviceOf(const nlohmann::json& entry) {
  std::string text = textField(entry, "service");
  if (text == "01") return 0x01;
  if (text == "21") return 0x21;
  if (text == "22") return 0x22;
  throw EntryFault{"service \"" + text + "\" is not allowed: only 01, 21 or 22"};
}

// 01 and 21 name a parameter with one byte, 22 with a two-byte data identifier.
std::vector<std::uint8_t> pidOf(const nlohmann::json& entry, std::uint8_t service) {
  std::string text = textField(entry, "pid");
  std::size_t digits = service == 0x22 ? 4 : 2;
  auto value = hexNumber(text);
  if (!value) throw EntryFault{"pid \"" + text + "\" is not hexadecimal"};
  if (text.size() > digits) {
    std::string range = service == 0x22 ? "22 takes 0000 to FFFF" : "01 and 21 take 00 to FF";
    throw EntryFault{"pid \"" + text + "\" is out of range: service " + range};
  }
  if (service == 0x22) return {static_cast<std::uint8_t>(*value >> 8), static_cast<std::uint8_t>(*value & 0xFF)};
  return {static_cast<std::uint8_t>(*value)};
}

// 3 hex digits for 11-bit CAN, 8 for 29-bit CAN, 6 for the older buses' three header bytes.
std::optional<std::string> headerOf(const nlohmann::json& entry) {
  if (!entry.contains("header")) return std::nullopt;
  std::string text = textField(entry, "header");
  auto value = hexNumber(text);
  bool fits = value && ((text.size() == 3 && *value <= 0x7FF) || text.size() == 6 || (text.size() == 8 && *value <= 0x1FFFFFFF));
  if (!fits) throw EntryFault{"header \"" + text + "\" is not 3 (up to 7FF), 6 or 8 (up to 1FFFFFFF) hex digits"};
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

CustomParameter parameterOf(const nlohmann::json& entry) {
  if (!entry.is_object()) throw EntryFault{"must be an object"};
  static const std::set<std::string> known = {"name", "shortName", "header", "service", "pid", "formula", "unit", "min", "max"};
  for (const auto& item : entry.items()) {
    if (!known.count(item.key())) throw EntryFault{"unknown field \"" + item.key() + "\""};
  }
  CustomParameter parameter;
  parameter.name = textField(entry, "name");
  parameter.shortName = textField(entry, "shortName");
  if (parameter.name.empty() || parameter.shortName.empty()) throw EntryFault{"\"name\" and \"shortName\" must not be empty"};
  parameter.header = headerOf(entry);
  parameter.service = serviceOf(entry);
  parameter.pid = pidOf(entry, parameter.service);
  parameter.formula = textField(entry, "formula");
  std::string reason;
  auto formula = CustomFormula::compile(parameter.formula, reason);
  if (!formula) throw EntryFault{"formula \"" + parameter.formula + "\": " + reason};
  parameter.bytesRead = formula->bytesRead();
  parameter.unit = textField(entry, "unit");
  parameter.min = numberField(entry, "min");
  parameter.max = numberField(entry, "max");
  if (!(parameter.min < parameter.max)) throw EntryFault{"\"min\" must be below \"max\""};
  return parameter;
}

// The line each element of the top-level list starts on (nlohmann keeps no positions).
std::vector<std::size_t> entryLines(const std::string& text) {
  std::vector<std::size_t> lines;
  std::size_t line = 1, depth = 0;
  bool inText = false, escaped = false, atElementStart = false;
  for (char c : text) {
    if (c == '\n') ++line;
    if (inText) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inText = false;
      continue;
    }
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (atElementStart && !blank) {
      lines.push_back(line);
      atElementStart = false;
    }
    if (c == '"') inText = true;
    if (c == '[' || c == '{') atElementStart = ++depth == 1 && c == '[';
    if (c == ']' || c == '}') depth -= depth > 0;
    if (c == ',' && depth == 1) atElementStart = true;
  }
  return lines;
}

// "... parse error at line 3, column 5: ..." from the JSON reader: the line.
std::size_t syntaxErrorLine(const std::string& refusal) {
  auto at = refusal.find("at line ");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoul(refusal.c_str() + at + 8, nullptr, 10));
}

}  // namespace
}  // namespace custom_parameters

std::string CustomParameter::pidText() const {
  std::string text;
  char hex[3];
  for (std::uint8_t byte : pid) {
    std::snprintf(hex, sizeof hex, "%02X", byte);
    text += hex;
  }
  return text;
}

std::string CustomParameter::requestText() const {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", service);
  return hex + pidText();
}

ScanToolCustomRequest CustomParameter::request() const { return {header, service, pid}; }

std::vector<ScanToolCustomRequest> customRequestsOf(const std::vector<CustomParameter>& parameters) {
  std::vector<ScanToolCustomRequest> requests;
  for (const auto& parameter : parameters) requests.push_back(parameter.request());
  return requests;
}

std::string CustomParameterRefusal::text() const {
  std::string where = "line " + std::to_string(line);
  if (entry > 0) where += " (entry " + std::to_string(entry) + ")";
  return where + ": " + reason;
}

CustomParameterFile parseCustomParameters(const std::string& text) {
  CustomParameterFile file;
  std::string refusal;
  auto json = parseBoundedJson(text, {kMaxCustomParameterFileBytes, 8}, refusal);
  if (!json) {
    file.refused.push_back({0, custom_parameters::syntaxErrorLine(refusal), refusal});
    return file;
  }
  if (!json->is_array()) {
    file.refused.push_back({0, 1, "must be a list of parameters"});
    return file;
  }
  auto lines = custom_parameters::entryLines(text);
  std::set<std::string> shortNames;
  for (std::size_t i = 0; i < json->size(); ++i) {
    std::size_t line = i < lines.size() ? lines[i] : 0;
    try {
      CustomParameter parameter = custom_parameters::parameterOf(json->at(i));
      if (!shortNames.insert(parameter.shortName).second) {
        throw custom_parameters::EntryFault{"short name \"" + parameter.shortName + "\" is already used"};
      }
      file.parameters.push_back(std::move(parameter));
    } catch (const custom_parameters::EntryFault& fault) {
      file.refused.push_back({i + 1, line, fault.reason});
    }
  }
  return file;
}

std::filesystem::path customParametersFile(const std::filesystem::path& configFolder) {
  return configFolder / "custom-parameters.json";
}

CustomParameterFile loadCustomParameters(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return {};
  auto text = readTextFile(file);
  if (!text) return {{}, {{0, 0, "cannot be read"}}};
  return parseCustomParameters(*text);
}

struct CustomFormula::Compiled {
  mu::Parser parser;
  std::array<double, 4> bytes{};
  std::size_t bytesRead = 0;
};

CustomFormula::CustomFormula(std::unique_ptr<Compiled> compiled) : _compiled(std::move(compiled)) {}
CustomFormula::CustomFormula(CustomFormula&&) noexcept = default;
CustomFormula& CustomFormula::operator=(CustomFormula&&) noexcept = default;
CustomFormula::~CustomFormula() = default;

std::optional<CustomFormula> CustomFormula::compile(const std::string& formula, std::string& reason) {
  // muparser's one statement that is not an expression: assignment to a byte ("A=5").
  for (std::size_t i = 0; i < formula.size(); ++i) {
    bool comparison = formula[i] == '=' && ((i > 0 && std::string("<>!=").find(formula[i - 1]) != std::string::npos) ||
                                            (i + 1 < formula.size() && formula[i + 1] == '='));
    if (formula[i] == '=' && !comparison) {
      reason = "assigns a value; only an expression is allowed";
      return std::nullopt;
    }
  }
  auto compiled = std::make_unique<Compiled>();
  try {
    for (std::size_t i = 0; i < custom_parameters::kByteNames.size(); ++i) {
      compiled->parser.DefineVar(custom_parameters::kByteNames[i], &compiled->bytes[i]);
    }
    compiled->parser.SetExpr(formula);
    const auto& used = compiled->parser.GetUsedVar();
    for (std::size_t i = 0; i < custom_parameters::kByteNames.size(); ++i) {
      if (used.count(custom_parameters::kByteNames[i])) compiled->bytesRead = i + 1;
    }
    compiled->parser.Eval();
    if (compiled->parser.GetNumResults() != 1) {
      reason = "is a list; only one expression is allowed";
      return std::nullopt;
    }
  } catch (const mu::Parser::exception_type& error) {
    reason = error.GetMsg();
    return std::nullopt;
  }
  if (compiled->bytesRead == 0) {
    reason = "reads none of the bytes A to D";
    return std::nullopt;
  }
  return CustomFormula(std::move(compiled));
}

std::size_t CustomFormula::bytesRead() const { return _compiled->bytesRead; }

std::optional<double> CustomFormula::valueOf(const std::vector<std::uint8_t>& data) const {
  if (data.size() < _compiled->bytesRead) return std::nullopt;
  for (std::size_t i = 0; i < _compiled->bytes.size(); ++i) _compiled->bytes[i] = i < data.size() ? data[i] : 0;
  try {
    double value = _compiled->parser.Eval();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const mu::Parser::exception_type&) {
    return std::nullopt;
  }
}

std::string customValueText(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown == "-0" ? "0" : shown;
}

CustomParameterDecoder::CustomParameterDecoder(std::vector<CustomParameter> parameters) {
  for (auto& parameter : parameters) {
    std::string reason;
    auto formula = CustomFormula::compile(parameter.formula, reason);
    if (!formula) continue;  // a loaded parameter's formula compiled once already
    _formulas.push_back(std::move(*formula));
    _parameters.push_back(std::move(parameter));
  }
}

std::optional<std::size_t> CustomParameterDecoder::parameterOf(std::uint32_t service, std::uint32_t pid) const {
  for (std::size_t i = 0; i < _parameters.size(); ++i) {
    if (_parameters[i].service == service && _parameters[i].request().pidValue() == pid) return i;
  }
  return std::nullopt;
}

std::optional<double> CustomParameterDecoder::valueOf(std::size_t index, const Bytes& data) const {
  if (index >= _formulas.size()) return std::nullopt;
  return _formulas[index].valueOf(data);
}
