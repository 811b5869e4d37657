// One method of the server's REST interface: version, resource, optional instance
// and modifier, optional named arguments; turned into a URL path and query, a
// form-encoded body or a multipart body.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Bytes.h"

class RESTAPIMethod {
 public:
  // Arguments enumerate in name order.
  using Arguments = std::map<std::string, std::string>;

  // The output format is accepted for the interface's sake and not kept.
  RESTAPIMethod(std::string apiVersion, std::string resource, OptionalText resourceIdentifier,
                OptionalText resourceModifier, std::optional<Arguments> arguments, const OptionalText& outputFormat);

  // "/version/resource/[identifier/][modifier/]" and the query.
  std::string toURLPathString() const;
  // "?a=x&b=y" with percent-encoded values, or empty.
  std::string toURLQueryString() const;
  // The query without its "?", for a form-encoded body.
  Bytes toURLQueryData() const;
  // Every argument as a part and, when a file name is given, one file part.
  Bytes toMultipartFormDataMimetypeFileData(const OptionalText& fileName, const OptionalText& mimeType,
                                            const OptionalBytes& fileData) const;

  const std::string& apiVersion() const { return _apiVersion; }
  void setApiVersion(std::string value) { _apiVersion = std::move(value); }
  const std::string& resource() const { return _resource; }
  void setResource(std::string value) { _resource = std::move(value); }
  const OptionalText& resourceIdentifier() const { return _resourceIdentifier; }
  void setResourceIdentifier(OptionalText value) { _resourceIdentifier = std::move(value); }
  const OptionalText& resourceModifier() const { return _resourceModifier; }
  void setResourceModifier(OptionalText value) { _resourceModifier = std::move(value); }
  const std::optional<Arguments>& arguments() const { return _arguments; }

 private:
  std::string _apiVersion;
  std::string _resource;
  OptionalText _resourceIdentifier;
  OptionalText _resourceModifier;
  std::optional<Arguments> _arguments;
};
