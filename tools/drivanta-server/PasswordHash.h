// Passwords kept only as Argon2id hashes (libsodium's crypto_pwhash_str form, which
// holds its own salt and cost), checked in constant time.
#pragma once

#include <optional>
#include <string>

namespace passwordhash {

// None when libsodium cannot start or the hash cannot be made (out of memory).
std::optional<std::string> hash(const std::string& password);
bool verify(const std::string& storedHash, const std::string& password);

}  // namespace passwordhash
