// Hashes and random tokens of the server, in lower-case hex (libsodium).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace digest {

std::string sha256Hex(std::string_view bytes);
// byteCount random bytes from the system's generator.
std::string randomHex(std::size_t byteCount);

}  // namespace digest
