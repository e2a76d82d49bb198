#pragma once
// The private half of the product configuration key, read from a PEM file (PKCS#8
// "PRIVATE KEY" or PKCS#1 "RSA PRIVATE KEY", not encrypted). The key is made for each
// build folder at configure time, or named with -DCORVA_PRODUCT_KEY; it never lives in
// the source tree. Test build only.
#include <string>

namespace kqcore {

struct ConfigKey {
  // Hexadecimal, upper case, no leading zeros.
  std::string modulus;
  std::string publicExponent;
  std::string privateExponent;
};

// Parses the text of a PEM file. false, with the reason in error, when it is not an
// unencrypted RSA private key.
bool ParseConfigKeyPem(const std::string& pem, ConfigKey& key, std::string& error);
// Reads the key file: refused when group or others may read or write it, or when its
// public half is not the one the client compiles in.
bool LoadConfigKey(const std::string& path, ConfigKey& key, std::string& error);
// The key file of this build.
const char* BuildConfigKeyPath();

}  // namespace kqcore
