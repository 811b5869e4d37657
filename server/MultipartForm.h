// A multipart/form-data body with the fixed boundary the server expects.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Bytes.h"

class MultipartForm {
 public:
  using Arguments = std::map<std::string, std::string>;
  static constexpr const char* kBoundary = "++++++++++xxxQuenmarsh320492309xxx++++++++++";

  // The body starts with the opening delimiter and one part per argument.
  explicit MultipartForm(const std::optional<Arguments>& arguments);
  static MultipartForm formFromArguments(const std::optional<Arguments>& arguments);

  void appendArgumentValue(const std::string& name, const std::string& value);
  // The file bytes follow the part's head unchanged; no line break follows them.
  void appendFileMimetypeData(const std::string& fileName, const OptionalText& mimeType, const OptionalBytes& data);
  // Appends the closing delimiter and returns the body. Call once per form.
  Bytes toMultipartFormData();

  const std::optional<Arguments>& arguments() const { return _arguments; }

 private:
  void append(const std::string& text);

  Bytes _body;
  std::optional<Arguments> _arguments;
};
