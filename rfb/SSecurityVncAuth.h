#pragma once
// VncAuth on the server: a 16-byte random challenge, and the client's response compared
// (in constant time) with the challenge enciphered under the password.
#include "rdr/types.h"
#include "rfb/Password.h"
#include "rfb/SSecurity.h"

namespace rfb {

class VncAuthPasswdGetter {
 public:
  virtual ~VncAuthPasswdGetter() = default;
  // The plain password, or false when none is configured.
  virtual bool fetchPassword(PlainPasswd* out) = 0;
};

// Reads "Password", else the file named by "PasswordFile" (its first 128 bytes).
class VncAuthPasswdParameter : public VncAuthPasswdGetter {
 public:
  bool fetchPassword(PlainPasswd* out) override;
};

class SSecurityVncAuth : public SSecurity {
 public:
  explicit SSecurityVncAuth(VncAuthPasswdGetter* getter) : pg(getter) {}
  ~SSecurityVncAuth() override;
  bool processMsg(SConnection* sc) override;
  int typeNumber() const override { return 2; }

  static constexpr int vncAuthChallengeSize = 16;

 private:
  rdr::U8 challenge[vncAuthChallengeSize] = {};
  rdr::U8 response[vncAuthChallengeSize] = {};
  bool challengeSent = false;
  int responseCount = 0;
  VncAuthPasswdGetter* pg;
};

}  // namespace rfb
