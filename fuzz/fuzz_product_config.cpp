// Feeds file contents to the product configuration reader: a read that succeeds hands
// out a body shorter than the file, terminated after its length, and the value reader
// on the same file never takes a failed read for a value. The first input byte picks the
// form (its value modulo 3): 0, the rest is the whole file; 1, the rest is the file's
// body length field and everything after the key block, around a key block signed with
// the build's key (Blowfish key kFuzzBlowfishKey), so that the check and body paths are
// reached; 2, the rest is a deciphered body for the XML parser and the accessors, which
// a fuzzed file cannot reach, as the signed block carries the body's digest.
#include <tinyxml.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/kqcore/writer/ConfigWriter.h"
#include "windows/client/base/CFileEncrypt.h"
#include "windows/client/base/ProductConfig.h"

namespace {

constexpr char kFuzzBlowfishKey[] = "product-config-fuzz-key";

const std::wstring& ConfigPath() {
  static const std::wstring path = [] {
    char folder[] = "/tmp/fuzz_product_config.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string narrow = std::string(folder) + "/config.data";
    return std::wstring(narrow.begin(), narrow.end());
  }();
  return path;
}

// Key block length and key block of a file keyed with kFuzzBlowfishKey.
const std::string& SignedKeyBlock() {
  static const std::string block = [] {
    kqcore::ConfigKey key;
    std::string error;
    if (!kqcore::LoadConfigKey(kqcore::BuildConfigKeyPath(), key, error)) {
      std::fprintf(stderr, "fuzz_product_config: %s: %s\n", kqcore::BuildConfigKeyPath(), error.c_str());
      std::abort();
    }
    const kqcore::ConfigImage image = kqcore::MakeConfigImage(key, "x", "", kFuzzBlowfishKey);
    const std::string bytes = image.Bytes();
    return bytes.substr(4, 4 + image.keyBlock.size());
  }();
  return block;
}

}  // namespace

// The body as DecryptFile hands it out, parsed, and every accessor on every child.
void ParseBodyOnce(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  body.append(16, '\0');
  TiXmlDocument document;
  if (!ProductConfig::ParseBody(document, body.data(), uint32_t(size))) return;
  const TiXmlElement* root = document.FirstChildElement("root");
  if (!root) return;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* name = e->Value();
    int number = 0;
    char narrow[16];
    wchar_t wide[16];
    ProductConfig::GetText(root, name);
    ProductConfig::GetInt(root, name, number);
    ProductConfig::GetString(root, name, narrow, sizeof(narrow));
    ProductConfig::GetWString(root, name, wide, 16);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 3 == 2) {
    ParseBodyOnce(data + 1, size - 1);
    return 0;
  }
  std::string contents;
  if (data[0] % 3 == 1) {
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    contents = rest.substr(0, 4) + SignedKeyBlock() + (rest.size() > 4 ? rest.substr(4) : "");
  } else {
    contents.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  const std::wstring& path = ConfigPath();
  const std::string narrow(path.begin(), path.end());
  FILE* file = std::fopen(narrow.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(contents.data(), 1, contents.size(), file);
  std::fclose(file);

  char* body = nullptr;
  WBASELIB::CFileEncrypt reader;
  const uint32_t length = reader.DecryptFile(path.c_str(), &body, nullptr, 0);
  if (length != 0) {
    if (!body || length >= contents.size() || body[length] != 0) __builtin_trap();
    std::free(body);
  } else if (body) {
    __builtin_trap();
  }

  std::string value = "untouched";
  const bool found = ProductConfig::ReadValue(path.c_str(), "AppKey", size % 2 ? "private" : "", value, "");
  if (length == 0 && (found || value != "untouched")) __builtin_trap();
  return 0;
}
