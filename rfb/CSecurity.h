#pragma once
// The client's side of one security type. Belongs to its connection's thread.
#include "rdr/types.h"
#include "rfb/Password.h"

namespace rfb {

class CConnection;

class CSecurity {
 public:
  virtual ~CSecurity() = default;
  // True once the handshake is complete.
  virtual bool processMsg(CConnection* cc) = 0;
  virtual void release() { delete this; }
  virtual int typeNumber() const = 0;
  virtual const char* description() const = 0;
};

class CSecurityNone : public CSecurity {
 public:
  bool processMsg(CConnection*) override { return true; }
  int typeNumber() const override { return 1; }
  const char* description() const override { return "No Encryption"; }
};

// Answers the 16-byte challenge with both halves enciphered under the password.
class CSecurityVncAuth : public CSecurity {
 public:
  explicit CSecurityVncAuth(const char* password) : passwd(password) {}
  bool processMsg(CConnection* cc) override;
  int typeNumber() const override { return 2; }
  const char* description() const override { return "No Encryption"; }

  // The response to challenge under password (exposed for tests and tools).
  static void Respond(const PlainPasswd& password, const rdr::U8 challenge[16], rdr::U8 response[16]);

 private:
  PlainPasswd passwd;
};

}  // namespace rfb
