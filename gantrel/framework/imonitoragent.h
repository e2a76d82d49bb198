#pragma once
// The monitor agent's interface: one connection to a monitoring server that forwards
// JSON texts to its named analysis services.
#include "gantrel/framework/frameunknown.h"

// 404AC002-448B-44A0-95C3-56C259F0BD99
inline constexpr IID IID_IMonitorAgent = {0x404AC002, 0x448B, 0x44A0, {0x95, 0xC3, 0x56, 0xC2, 0x59, 0xF0, 0xBD, 0x99}};

class IMonitorAgent : public IUnknown {
 public:
  // Starts connecting to host:port and logging in with the identity; false when an
  // argument or the owner is missing, a service cannot be had, or it already runs.
  virtual bool Start(const char* host, int port, const char* appId, const char* token, const char* userId) = 0;
  // Back to stopped from any state; always true.
  virtual bool Stop() = 0;
  // Sends payload to "/service/analysis/<service>"; true when the socket layer took it
  // (only while logged in, and only texts that fit one frame).
  virtual bool Send(const char* payload, const char* service) = 0;

 protected:
  ~IMonitorAgent() = default;
};
