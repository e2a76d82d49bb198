#pragma once
// What the server learns from a client's messages. The base keeps the connection's
// parameters up to date; a connection overrides what it acts on.
#include "rdr/types.h"
#include "rfb/ConnectionParams.h"
#include "rfb/InputHandler.h"
#include "rfb/PixelFormat.h"
#include "rfb/Rect.h"

namespace rfb {

class SMsgHandler : public InputHandler {
 public:
  ~SMsgHandler() override = default;
  virtual void HandleClientInit(bool /*shared*/) {}
  virtual void SetPixelFormat(const PixelFormat& pf) { cp.setPF(pf); }
  virtual void SetEncodings(int nEncodings, const rdr::S32* encodings) {
    cp.setEncodings(nEncodings, encodings);
    AfterSetEncodings();
  }
  virtual void FramebufferUpdateRequest(const Rect& /*r*/, bool /*incremental*/) {}
  virtual void AfterSetEncodings() {}

  ConnectionParams cp;
};

}  // namespace rfb
