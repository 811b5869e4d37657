#include "tools/drivanta-server/PasswordHash.h"

#include <sodium.h>

#include <semaphore>

namespace passwordhash {
namespace {

// Each hash takes the interactive limit's memory (64 MiB): a few at a time bound
// what a burst of logins can take.
std::counting_semaphore<4>& hashTurns() {
  static std::counting_semaphore<4> turns(4);
  return turns;
}

struct HashTurn {
  HashTurn() { hashTurns().acquire(); }
  ~HashTurn() { hashTurns().release(); }
  HashTurn(const HashTurn&) = delete;
  HashTurn& operator=(const HashTurn&) = delete;
};

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<std::string> hash(const std::string& password) {
  if (!sodiumReady()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  HashTurn turn;
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool verify(const std::string& storedHash, const std::string& password) {
  if (!sodiumReady() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  char stored[crypto_pwhash_STRBYTES] = {};
  storedHash.copy(stored, storedHash.size());
  HashTurn turn;
  return crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
}

}  // namespace passwordhash
