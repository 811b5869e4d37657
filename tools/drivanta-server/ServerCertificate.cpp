#include "tools/drivanta-server/ServerCertificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace servercertificate {
namespace {

struct FreeKey {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeCertificate {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};

bool isAddress(const std::string& name) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

bool addExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) return false;
  bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A new file of the mode given, never an existing one.
std::unique_ptr<FILE, CloseFile> newFile(const std::filesystem::path& path, mode_t mode) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (descriptor < 0) return nullptr;
  FILE* file = ::fdopen(descriptor, "w");
  if (!file) ::close(descriptor);
  return std::unique_ptr<FILE, CloseFile>(file);
}

}  // namespace

std::optional<std::string> makeSelfSigned(const std::vector<std::string>& names, const std::filesystem::path& certificate,
                                          const std::filesystem::path& key) {
  if (names.empty()) return "no name or address given";
  for (const auto& path : {certificate, key}) {
    if (std::filesystem::exists(path)) return path.string() + " exists already; remove it to make a new one";
  }
  std::unique_ptr<EVP_PKEY, FreeKey> privateKey(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, FreeCertificate> cert(X509_new());
  if (!privateKey || !cert) return "OpenSSL could not make the key";
  X509* x = cert.get();
  X509_set_version(x, 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return "no random serial number";
  serial[0] &= 0x7F;
  BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(x));
  BN_free(serialNumber);
  X509_gmtime_adj(X509_getm_notBefore(x), -60 * 60);
  X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 3650);
  X509_set_pubkey(x, privateKey.get());
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(names[0].c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(x, subject);
  std::string alternatives;
  for (const auto& name : names) {
    if (name.empty() || name.find_first_of(",:=\\ ") != std::string::npos) {
      if (!isAddress(name)) return "not a host name or address: " + name;
    }
    alternatives += (alternatives.empty() ? "" : ",") + std::string(isAddress(name) ? "IP:" : "DNS:") + name;
  }
  // Its own issuer: the certificate is the trust anchor that the clients are given.
  bool extended = addExtension(x, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                  addExtension(x, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
                  addExtension(x, NID_ext_key_usage, "serverAuth") &&
                  addExtension(x, NID_subject_key_identifier, "hash") && addExtension(x, NID_subject_alt_name, alternatives);
  if (!extended) return "OpenSSL refused the names: " + alternatives;
  if (X509_sign(x, privateKey.get(), EVP_sha256()) == 0) return "OpenSSL could not sign the certificate";

  auto keyFile = newFile(key, 0600);
  if (!keyFile || PEM_write_PrivateKey(keyFile.get(), privateKey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return "cannot write " + key.string();
  }
  auto certificateFile = newFile(certificate, 0644);
  if (!certificateFile || PEM_write_X509(certificateFile.get(), x) != 1) return "cannot write " + certificate.string();
  return std::nullopt;
}

std::optional<std::string> sha256Fingerprint(const std::filesystem::path& certificate) {
  std::unique_ptr<FILE, CloseFile> file(std::fopen(certificate.c_str(), "re"));
  if (!file) return std::nullopt;
  std::unique_ptr<X509, FreeCertificate> cert(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
  if (!cert) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1) return std::nullopt;
  std::string text;
  char hex[4];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, i + 1 < length ? "%02X:" : "%02X", digest[i]);
    text += hex;
  }
  return text;
}

}  // namespace servercertificate
