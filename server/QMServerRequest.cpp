#include "server/QMServerRequest.h"

#include "server/Base64Text.h"
#include "server/ServerAddress.h"
#include "server/ServerDeadlines.h"

namespace {
constexpr const char* kAPIVersion = "v2";
// The authorization header's base64 has no line breaks in practice.
constexpr long kNoLineBreaks = 268435455;

std::unique_ptr<RESTAPIMethod> methodFor(const std::string& resource, OptionalText identifier = std::nullopt,
                                         OptionalText modifier = std::nullopt) {
  return std::make_unique<RESTAPIMethod>(kAPIVersion, resource, std::move(identifier), std::move(modifier),
                                         std::nullopt, std::nullopt);
}

Bytes jsonBytes(const nlohmann::ordered_json& value) {
  std::string text = value.dump();
  return Bytes(text.begin(), text.end());
}
}  // namespace

QMServerRequest::QMServerRequest(std::unique_ptr<RESTAPIMethod> method, const OptionalText& username,
                                 const OptionalText& password)
    : _apiMethod(std::move(method)) {
  setCredentialsPassword(username, password);
  _baseURL = serveraddress::configuredServerURL();
  setURL(_baseURL);
}

QMServerRequest::QMServerRequest(const OptionalText& username, const OptionalText& password)
    : QMServerRequest(nullptr, username, password) {}

void QMServerRequest::setCredentialsPassword(const OptionalText& username, const OptionalText& password) {
  bool both = username && password;
  _username = both ? username : std::nullopt;
  _password = both ? password : std::nullopt;
  setValueForHTTPHeaderField(both ? std::optional<std::string>(authorizationHeaderValue()) : std::nullopt,
                             "Authorization");
}

std::string QMServerRequest::authorizationHeaderValue() const {
  std::string credentials = _username.value_or("") + ":" + _password.value_or("");
  return "Basic " + Base64Text::base64StringFromData(Bytes(credentials.begin(), credentials.end()), kNoLineBreaks);
}

void QMServerRequest::setKind(std::unique_ptr<RESTAPIMethod> method, const std::string& httpMethod,
                              const OptionalText& contentType, Bytes body) {
  _apiMethod = std::move(method);
  setURL(_baseURL + _apiMethod->toURLPathString());
  setHTTPMethod(httpMethod);
  setValueForHTTPHeaderField(contentType, "Content-Type");
  setHTTPBody(std::move(body));
}

void QMServerRequest::setRequestCreateAccount(const QMAccount& account) {
  setKind(methodFor("accounts"), "POST", "application/json",
          jsonBytes(nlohmann::ordered_json::array({account.proxyForJson()})));
}

void QMServerRequest::setRequestGetCarList() { setKind(methodFor("cars"), "GET", std::nullopt, {}); }

void QMServerRequest::setRequestCreateCars(const std::vector<CarObjectPtr>& cars) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& car : cars) list.push_back(car->proxyForJson());
  setKind(methodFor("cars"), "POST", "application/json", jsonBytes(list));
}

void QMServerRequest::setRequestDeleteCar(const CarObject& car) {
  setKind(methodFor("cars", car.carID()), "DELETE", "application/x-www-form-urlencoded", {});
}

void QMServerRequest::setRequestUploadScanToolResponsesForCar(Bytes uploadFile, const std::string& carID) {
  setKind(methodFor("cars", carID, "responses"), "POST", "application/json", std::move(uploadFile));
  setTimeoutInterval(serverDeadlines().upload);
}
