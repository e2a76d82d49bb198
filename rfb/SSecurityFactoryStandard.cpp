#include "rfb/SSecurityFactoryStandard.h"

#include "rdr/Exception.h"
#include "rfb/ServerCore.h"
#include "rfb/secTypes.h"

namespace rfb {

SSecurity* SSecurityFactoryStandard::createSecurity(int secType, bool /*reverse*/) {
  switch (secType) {
    case secTypeNone:
      return new SSecurityNone();
    case secTypeVncAuth:
      return new SSecurityVncAuth(&passwords);
    default:
      throw rdr::Exception("Security type not supported");
  }
}

void SSecurityFactoryStandard::listSecurityTypes(std::list<int>* types, bool reverse) {
  types->clear();
  const std::string names = reverse ? Server::reverseSecurityTypes.getValue() : Server::securityTypes.getValue();
  for (int t : parseSecTypes(names.c_str()))
    if (supportsSecurityType(t)) types->push_back(t);
}

bool SSecurityFactoryStandard::supportsSecurityType(int secType) { return secTypeSupported(secType); }

SSecurityFactoryStandard* SSecurityFactoryStandard::instance() {
  static SSecurityFactoryStandard factory;
  return &factory;
}

}  // namespace rfb
