// One request to the server, built for one of the five request kinds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "server/HttpMessage.h"
#include "server/QMAccount.h"
#include "server/RESTAPIMethod.h"
#include "storage/CarObject.h"

class QMServerRequest : public HttpRequest {
 public:
  // The "Authorization" header is set only when both credentials are given. The base URL
  // is the configured server URL (serveraddress::configuredServerURL, the built-in one
  // when none is set).
  QMServerRequest(std::unique_ptr<RESTAPIMethod> method, const OptionalText& username, const OptionalText& password);
  // No method yet: a setRequest… call gives it one.
  QMServerRequest(const OptionalText& username, const OptionalText& password);

  // Replaces the credentials and the "Authorization" header.
  void setCredentialsPassword(const OptionalText& username, const OptionalText& password);
  // "Basic " and the base64 of "user:password".
  std::string authorizationHeaderValue() const;

  // POST /v2/accounts/ with a JSON array holding the one account.
  void setRequestCreateAccount(const QMAccount& account);
  // GET /v2/cars/
  void setRequestGetCarList();
  // POST /v2/cars/ with a JSON array of the cars.
  void setRequestCreateCars(const std::vector<CarObjectPtr>& cars);
  // DELETE /v2/cars/carID/
  void setRequestDeleteCar(const CarObject& car);
  // POST /v2/cars/carID/responses/ with an upload file's bytes unchanged, under the
  // upload deadline.
  void setRequestUploadScanToolResponsesForCar(Bytes uploadFile, const std::string& carID);

  const std::string& baseURL() const { return _baseURL; }
  const RESTAPIMethod* apiMethod() const { return _apiMethod.get(); }
  const OptionalText& username() const { return _username; }
  const OptionalText& password() const { return _password; }

 private:
  void setKind(std::unique_ptr<RESTAPIMethod> method, const std::string& httpMethod, const OptionalText& contentType,
               Bytes body);

  std::string _baseURL;
  std::unique_ptr<RESTAPIMethod> _apiMethod;
  OptionalText _username;
  OptionalText _password;
};
