#pragma once
// The parameters of the RFB server: time-outs, sharing, input and clipboard, security
// and the blacklist.
#include "rfb/Configuration.h"

namespace rfb {

struct Server {
  static IntParameter idleTimeout;
  static IntParameter clientWaitTimeMillis;
  static BoolParameter compareFB;
  static BoolParameter protocol3_3;
  static BoolParameter alwaysShared;
  static BoolParameter neverShared;
  static BoolParameter disconnectClients;
  static BoolParameter acceptKeyEvents;
  static BoolParameter acceptPointerEvents;
  static BoolParameter acceptCutText;
  static BoolParameter sendCutText;
  static BoolParameter queryConnect;
  static IntParameter maxCutText;
  static IntParameter blacklistThreshold;
  static IntParameter blacklistTimeout;
  static StringParameter securityTypes;
  static StringParameter reverseSecurityTypes;
  static StringParameter passwordFile;
  // The obfuscated VncAuth password.
  static BinaryParameter password;
};

}  // namespace rfb
