#include "tools/drivanta-server/Digest.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace digest {
namespace {

std::string hexOf(const unsigned char* bytes, std::size_t count) {
  std::string hex(count * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, count);
  hex.pop_back();
  return hex;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hexOf(digest, sizeof digest);
}

std::string randomHex(std::size_t byteCount) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::vector<unsigned char> bytes(byteCount);
  randombytes_buf(bytes.data(), bytes.size());
  return hexOf(bytes.data(), bytes.size());
}

}  // namespace digest
