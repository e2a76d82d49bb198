#pragma once
// Writer of enciphered product configuration files, for the test build only: it signs
// with the private half of the RSA key whose public half the client reads with (see
// ConfigKey.h). Each field of the layout is exposed so that tests can damage one of
// them.
#include <cstdint>
#include <string>

#include "tools/kqcore/writer/ConfigKey.h"

namespace kqcore {

// The fields of one file, in file order.
struct ConfigImage {
  uint32_t maskedBodyLength = 0;
  uint32_t keyBlockLength = 0;
  std::string keyBlock;  // masked hexadecimal key text
  uint32_t checkLength = 0;
  std::string checkBlock;
  std::string body;

  std::string Bytes() const;
};

// The 128-byte RSA block raised to the private exponent, as masked hexadecimal text.
std::string WrapBlock(const ConfigKey& rsa, const uint8_t block[128]);
// The 128-byte block that carries key (1 to 64 bytes, none of them zero) and the
// SHA-256 digest of the body, framed as the reader checks it (FileEncryptKey.h).
void FrameBlock(const std::string& key, const std::string& plain, uint8_t block[128]);
// FrameBlock, wrapped.
std::string WrapKey(const ConfigKey& rsa, const std::string& key, const std::string& plain);
// Blowfish ECB under key, the text padded with zeros to a multiple of 16 bytes.
std::string Encipher(const std::string& key, const std::string& text);
// A random key of the given length, no byte zero.
std::string RandomKey(size_t length);

ConfigImage MakeConfigImage(const ConfigKey& rsa, const std::string& plain, const std::string& check,
                            const std::string& key);
// With a fresh random key and no check text; false when the file cannot be written.
bool WriteConfigFile(const ConfigKey& rsa, const std::string& path, const std::string& plain);

}  // namespace kqcore
