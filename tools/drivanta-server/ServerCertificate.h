// A self-signed certificate for a server on a home network: an EC P-256 key, the
// names and addresses given as subject alternative names, ten years' validity.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace servercertificate {

// Writes certificate and key (mode 0600) in PEM; never replaces an existing file.
// None on success, else why not.
std::optional<std::string> makeSelfSigned(const std::vector<std::string>& names, const std::filesystem::path& certificate,
                                          const std::filesystem::path& key);
// "AB:CD:..." the SHA-256 fingerprint of the first certificate in the PEM file, or none.
std::optional<std::string> sha256Fingerprint(const std::filesystem::path& certificate);

}  // namespace servercertificate
