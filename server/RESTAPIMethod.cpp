#include "server/RESTAPIMethod.h"

#include "server/MultipartForm.h"
#include "server/PercentEncoding.h"

RESTAPIMethod::RESTAPIMethod(std::string apiVersion, std::string resource, OptionalText resourceIdentifier,
                             OptionalText resourceModifier, std::optional<Arguments> arguments,
                             const OptionalText& /*outputFormat*/)
    : _apiVersion(std::move(apiVersion)),
      _resource(std::move(resource)),
      _resourceIdentifier(std::move(resourceIdentifier)),
      _resourceModifier(std::move(resourceModifier)),
      _arguments(std::move(arguments)) {}

std::string RESTAPIMethod::toURLPathString() const {
  std::string path = "/" + _apiVersion + "/" + _resource + "/";
  if (_resourceIdentifier) path += *_resourceIdentifier + "/";
  if (_resourceModifier) path += *_resourceModifier + "/";
  return path + toURLQueryString();
}

std::string RESTAPIMethod::toURLQueryString() const {
  if (!_arguments || _arguments->empty()) return {};
  std::string query = "?";
  bool first = true;
  for (const auto& [name, value] : *_arguments) {
    if (!first) query += "&";
    first = false;
    query += name + "=" + percentEncoded(value);
  }
  return query;
}

Bytes RESTAPIMethod::toURLQueryData() const {
  std::string query = toURLQueryString();
  if (query.empty()) return {};
  return Bytes(query.begin() + 1, query.end());
}

Bytes RESTAPIMethod::toMultipartFormDataMimetypeFileData(const OptionalText& fileName, const OptionalText& mimeType,
                                                         const OptionalBytes& fileData) const {
  MultipartForm form = MultipartForm::formFromArguments(_arguments);
  if (fileName) form.appendFileMimetypeData(*fileName, mimeType, fileData);
  return form.toMultipartFormData();
}
