#pragma once
// Encodes the viewer's messages to the server. Pointer positions are clamped to the
// frame buffer. Used on the viewer's thread only.
#include "rdr/OutStream.h"
#include "rfb/ConnectionParams.h"
#include "rfb/InputHandler.h"
#include "rfb/PixelFormat.h"
#include "rfb/Rect.h"

namespace rfb {

class CMsgWriter : public InputHandler {
 public:
  ~CMsgWriter() override = default;
  void KeyEvent(rdr::U32 key, bool down) override;
  void PointerEvent(const Point& pos, int buttonMask) override;
  void ClientCutText(const char* str, int len) override;

  virtual void writeClientInit(bool shared) = 0;
  virtual void startMsg(int type) = 0;
  virtual void endMsg() = 0;
  virtual void writeSetPixelFormat(const PixelFormat& pf);
  virtual void writeSetEncodings(int nEncodings, const rdr::S32* encodings);
  // Cursor and desktop size as cp accepts them, the preferred encoding, CopyRect when
  // asked, then every other decodable encoding from 255 down.
  virtual void writeSetEncodings(int preferredEncoding, bool useCopyRect);
  virtual void writeFramebufferUpdateRequest(const Rect& r, bool incremental);

 protected:
  CMsgWriter(ConnectionParams* cp_, rdr::OutStream* os_) : cp(cp_), os(os_) {}

  ConnectionParams* cp;
  rdr::OutStream* os;
};

class CMsgWriterV3 : public CMsgWriter {
 public:
  CMsgWriterV3(ConnectionParams* cp_, rdr::OutStream* os_) : CMsgWriter(cp_, os_) {}
  void writeClientInit(bool shared) override;
  void startMsg(int type) override { os->writeUInt8(rdr::U8(type)); }
  void endMsg() override { os->flush(); }
};

}  // namespace rfb
