#pragma once
// The server's side of one security type, and the factory that says which types are
// offered. A security object belongs to its connection's thread.
#include <list>

namespace rfb {

class SConnection;

class SSecurity {
 public:
  virtual ~SSecurity() = default;
  // True once the handshake is complete; throws AuthFailureException on refusal.
  virtual bool processMsg(SConnection* sc) = 0;
  virtual void release() { delete this; }
  virtual int typeNumber() const = 0;
  virtual const char* userName() const { return nullptr; }
};

class SSecurityFactory {
 public:
  virtual ~SSecurityFactory() = default;
  virtual SSecurity* createSecurity(int secType, bool reverse) = 0;
  virtual void listSecurityTypes(std::list<int>* types, bool reverse) = 0;
  virtual bool supportsSecurityType(int secType) = 0;
};

class SSecurityNone : public SSecurity {
 public:
  bool processMsg(SConnection*) override { return true; }
  int typeNumber() const override { return 1; }
};

}  // namespace rfb
