#pragma once
// The desktop a server shares: it receives the users' input and supplies the frame
// buffer (start must hand one to the server through setPixelBuffer).
#include "rfb/InputHandler.h"
#include "rfb/Rect.h"

namespace rfb {

class VNCServer;

class SDesktop : public InputHandler {
 public:
  ~SDesktop() override = default;
  virtual void start(VNCServer* server) = 0;
  virtual void stop() = 0;
  // A hint that a client waits for an update.
  virtual void FramebufferUpdateRequest() {}
  virtual Point FrameBufferSize() = 0;
};

}  // namespace rfb
