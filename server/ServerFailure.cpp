#include "server/ServerFailure.h"

#include "server/HttpsClient.h"
#include "server/QMServerResponse.h"

ServerFailure ServerFailure::fromError(const PlatformError& error) {
  ServerFailure failure;
  bool cancelled = error.domain == kHttpsClientErrorDomain && error.code == kHttpsErrorCancelled;
  failure.kind = cancelled ? Kind::Cancelled : Kind::Unreachable;
  failure.description = error.localizedDescription;
  return failure;
}

ServerFailure ServerFailure::refused(int statusCode) {
  ServerFailure failure;
  failure.kind = Kind::Refused;
  failure.statusCode = statusCode;
  return failure;
}

std::string ServerFailure::message(const std::string& what) const {
  switch (kind) {
    case Kind::Cancelled:
      return "interrupted";
    case Kind::Refused:
      return "the server refused " + what + " (" + std::to_string(statusCode) + " " +
             QMServerResponse::localizedStringForStatusCode(statusCode) + ")";
    case Kind::Unreachable:
      break;
  }
  return "cannot reach the server: " + description;
}

std::optional<ServerFailure> failureForStatus(int statusCode) {
  if (isSuccessStatus(statusCode)) return std::nullopt;
  return ServerFailure::refused(statusCode);
}
