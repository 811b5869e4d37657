/*
 * Builds a form body in one growing byte buffer. The constructor writes the first delimiter and
 * each argument part ends with the delimiter of the next one, so another part can follow directly.
 * A file part writes no delimiter after its bytes, so it has to come last, just before the closing
 * one.
 */
#include "server/MultipartForm.h"

#include "server/PercentEncoding.h"

MultipartForm::MultipartForm(const std::optional<Arguments>& arguments) : _arguments(arguments) {
  append(std::string("--") + kBoundary + "\r\n");
  if (!_arguments) return;
  for (const auto& [name, value] : *_arguments) appendArgumentValue(name, value);
}

MultipartForm MultipartForm::formFromArguments(const std::optional<Arguments>& arguments) {
  return MultipartForm(arguments);
}

void MultipartForm::append(const std::string& text) { _body.insert(_body.end(), text.begin(), text.end()); }

// The pair "a" and "x y" gives a head with name="a", an empty line, "x%20y" and the next part's
// delimiter.
void MultipartForm::appendArgumentValue(const std::string& name, const std::string& value) {
  append("Content-Disposition: form-data; name=\"" + percentEncoded(name) + "\"\r\n");
  append("\r\n");
  append(percentEncoded(value) + "\r\n");
  append(std::string("--") + kBoundary + "\r\n");
}

void MultipartForm::appendFileMimetypeData(const std::string& fileName, const OptionalText& mimeType,
                                           const OptionalBytes& data) {
  append("Content-Disposition: form-data; name=\"files\"; filename=\"" + fileName + "\"\r\n");
  append("Content-Type: " + mimeType.value_or("application/octet-stream") + "\r\n");
  append("Content-Transfer-Encoding: binary\r\n");
  append("\r\n");
  if (data) _body.insert(_body.end(), data->begin(), data->end());
}

Bytes MultipartForm::toMultipartFormData() {
  append(std::string("\n--") + kBoundary + "--");
  return _body;
}
