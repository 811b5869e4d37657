// Why an exchange with the server did not succeed, told apart the way the user
// needs it: no answer (connection failure, time-out), a refusal (any status
// outside 2xx), or a cancel.
#pragma once

#include <optional>
#include <string>

#include "platform/PlatformError.h"

struct ServerFailure {
  enum class Kind { Unreachable, Refused, Cancelled };
  Kind kind = Kind::Unreachable;
  int statusCode = 0;       // Refused: the reply's status
  std::string description;  // Unreachable: the transport's own words

  // A transport error; the client's cancel error gives Cancelled.
  static ServerFailure fromError(const PlatformError& error);
  static ServerFailure refused(int statusCode);

  // "cannot reach the server: <description>", "the server refused <what> (<status>
  // <reason>)" or "interrupted".
  std::string message(const std::string& what) const;
};

// None for a success status (2xx); a refusal otherwise.
std::optional<ServerFailure> failureForStatus(int statusCode);
