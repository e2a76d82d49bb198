#include "rfb/SSecurityVncAuth.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "rdr/RandomStream.h"
#include "rfb/Des.h"
#include "rfb/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/SConnection.h"
#include "rfb/ServerCore.h"

namespace rfb {

namespace {
LogWriter secFactoryLog("SSecurityFactoryStandard");
constexpr size_t kMaxPasswordFileBytes = 128;
}  // namespace

bool VncAuthPasswdParameter::fetchPassword(PlainPasswd* out) {
  void* data = nullptr;
  size_t len = 0;
  Server::password.getData(&data, &len);
  std::unique_ptr<rdr::U8[]> owned(static_cast<rdr::U8*>(data));
  ObfuscatedPasswd obfuscated(owned.get(), owned ? len : 0);
  if (owned) OPENSSL_cleanse(owned.get(), len);
  if (obfuscated.bytes.empty()) {
    const std::string file = Server::passwordFile.getValue();
    if (file.empty()) {
      secFactoryLog.info("neither %s nor %s params set", "Password", "PasswordFile");
      return false;
    }
    FILE* fp = std::fopen(file.c_str(), "rb");
    if (!fp) {
      secFactoryLog.error("opening password file '%s' failed", file.c_str());
      return false;
    }
    secFactoryLog.debug("reading password file");
    obfuscated.bytes.resize(kMaxPasswordFileBytes);
    obfuscated.bytes.resize(std::fread(obfuscated.bytes.data(), 1, kMaxPasswordFileBytes, fp));
    std::fclose(fp);
  }
  try {
    obfuscated.decode(out);
  } catch (rdr::Exception&) {
    return false;
  }
  return true;
}

SSecurityVncAuth::~SSecurityVncAuth() {
  OPENSSL_cleanse(challenge, sizeof challenge);
  OPENSSL_cleanse(response, sizeof response);
}

bool SSecurityVncAuth::processMsg(SConnection* sc) {
  rdr::InStream* is = sc->getInStream();
  rdr::OutStream* os = sc->getOutStream();
  if (!challengeSent) {
    rdr::RandomStream rs;
    rs.readBytes(challenge, vncAuthChallengeSize);
    os->writeBytes(challenge, vncAuthChallengeSize);
    os->flush();
    challengeSent = true;
    return false;
  }
  while (responseCount < vncAuthChallengeSize && is->ptr < is->end) response[responseCount++] = is->readUInt8();
  if (responseCount < vncAuthChallengeSize) return false;

  PlainPasswd passwd;
  if (!pg || !pg->fetchPassword(&passwd)) throw AuthFailureException("No password configured for VNC Auth");
  rdr::U8 key[8];
  passwd.key(key);
  rdr::U8 expected[vncAuthChallengeSize];
  DesBlock(key, challenge, expected, false);
  DesBlock(key, challenge + 8, expected + 8, false);
  OPENSSL_cleanse(key, sizeof key);
  const bool match = CRYPTO_memcmp(expected, response, vncAuthChallengeSize) == 0;
  OPENSSL_cleanse(expected, sizeof expected);
  if (!match) throw AuthFailureException("Authentication failure");
  return true;
}

}  // namespace rfb
