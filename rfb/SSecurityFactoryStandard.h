#pragma once
// The process-wide security factory: "SecurityTypes" for normal connections,
// "ReverseSecurityTypes" for reverse ones; None and VncAuth only.
#include "rfb/SSecurity.h"
#include "rfb/SSecurityVncAuth.h"

namespace rfb {

class SSecurityFactoryStandard : public SSecurityFactory {
 public:
  SSecurity* createSecurity(int secType, bool reverse) override;
  void listSecurityTypes(std::list<int>* types, bool reverse) override;
  bool supportsSecurityType(int secType) override;

  static SSecurityFactoryStandard* instance();

 private:
  VncAuthPasswdParameter passwords;
};

}  // namespace rfb
