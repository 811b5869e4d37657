// Credentials kept by the session's Secret Service (GNOME Keyring, KWallet) through
// libsecret: one item per key under the schema "org.drivanta.Credential".
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/CredentialStore.h"

class SecretServiceCredentialStore : public CredentialStore {
 public:
  // True when a Secret Service answers on the session bus and its default keyring
  // is unlocked; otherwise false with the reason (never a secret) in `reason`.
  static bool reachable(std::string& reason);

  std::optional<std::string> secret(const std::string& key) override;
  // Values must be UTF-8 text: the service hands back nothing else.
  bool setSecret(const std::string& key, const std::optional<std::string>& value) override;

 private:
  std::mutex _lock;  // one D-Bus round trip at a time
};
