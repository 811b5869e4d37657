// Parameters a car's maker defines, read from the user's custom-parameters.json: which
// request asks for one, and a formula over the reply's data bytes A, B, C and D that makes
// its value. A formula is only ever an arithmetic expression (muparser), never code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "scantool/ScanToolServices.h"

struct CustomParameter {
  std::string name;       // "Transmission Fluid Temperature"
  std::string shortName;  // "TFT": unique in the file
  std::optional<std::string> header;    // upper-case hex for AT SH ("7E1", "18DA10F1"); none: the adapter's
  std::uint8_t service = 0x22;          // 0x01, 0x21 or 0x22
  std::vector<std::uint8_t> pid;        // one byte for 01 and 21, two for 22
  std::string formula;                  // "(A*256+B)/10-40"
  std::string unit;
  double min = 0, max = 0;
  std::size_t bytesRead = 0;  // the data bytes the formula reads: 1 for A up to 4 for D

  // The PID in hex ("F40D"), and the request as the adapter takes it ("22F40D").
  std::string pidText() const;
  std::string requestText() const;
  // What the scan engine sends for it.
  ScanToolCustomRequest request() const;
};

// An entry of the file that was not loaded, or the file itself (entry 0).
struct CustomParameterRefusal {
  std::size_t entry = 0;  // 1-based position in the file's list; 0: the whole file
  std::size_t line = 0;   // the line the entry (or the syntax error) starts on
  std::string reason;
  std::string text() const;  // "line 7 (entry 2): ..."
};

struct CustomParameterFile {
  std::vector<CustomParameter> parameters;
  std::vector<CustomParameterRefusal> refused;
};

// The largest custom-parameters.json read.
inline constexpr std::size_t kMaxCustomParameterFileBytes = 256 * 1024;

// A JSON list of objects: name, shortName, service ("01", "21", "22"), pid (hex), formula,
// unit, min, max, and optionally header (3, 6 or 8 hex digits). A bad entry is refused with
// its reason; the others still load.
CustomParameterFile parseCustomParameters(const std::string& text);
// The file in the user's settings folder: no file, no parameters.
std::filesystem::path customParametersFile(const std::filesystem::path& configFolder);
CustomParameterFile loadCustomParameters(const std::filesystem::path& file);

// A formula made ready to evaluate. Evaluation is not thread-safe: one per thread.
class CustomFormula {
 public:
  // None with reason set when muparser refuses it, it uses anything but A to D, or it is not
  // a single expression (an assignment, a list).
  static std::optional<CustomFormula> compile(const std::string& formula, std::string& reason);
  CustomFormula(CustomFormula&&) noexcept;
  CustomFormula& operator=(CustomFormula&&) noexcept;
  ~CustomFormula();

  std::size_t bytesRead() const;
  // The value for a reply's data bytes (after the service and PID); none when they are fewer
  // than the formula reads or the result is not a finite number.
  std::optional<double> valueOf(const std::vector<std::uint8_t>& data) const;

 private:
  struct Compiled;
  explicit CustomFormula(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> _compiled;
};

// The requests of a file's parameters, in its order: custom target i asks for parameter i.
std::vector<ScanToolCustomRequest> customRequestsOf(const std::vector<CustomParameter>& parameters);

// A value as the rows show it: up to two decimals, none that are zero ("83", "12.35").
std::string customValueText(double value);

// Which custom parameter a reply answers, and its value: what the window, the terminal tools
// and the export share. One per thread, like the formulas it holds.
class CustomParameterDecoder {
 public:
  explicit CustomParameterDecoder(std::vector<CustomParameter> parameters);
  const std::vector<CustomParameter>& parameters() const { return _parameters; }
  // The first parameter of this service and PID (as a reply's record keeps them: 0x22 and
  // 0xF40D); none when no parameter is.
  std::optional<std::size_t> parameterOf(std::uint32_t service, std::uint32_t pid) const;
  // Parameter index's value for a reply's data bytes; none when they do not make one.
  std::optional<double> valueOf(std::size_t index, const Bytes& data) const;

 private:
  std::vector<CustomParameter> _parameters;
  std::vector<CustomFormula> _formulas;  // _formulas[i] is _parameters[i]'s
};
