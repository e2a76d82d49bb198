#pragma once
// The protocol 3.x server writer. Counted updates announce their rectangles (plus a
// pending desktop size and a reserved cursor); buffered updates collect the rectangles
// in memory and announce the real count at the end.
#include <memory>

#include "rdr/MemOutStream.h"
#include "rfb/SMsgWriter.h"

namespace rfb {

class SMsgWriterV3 : public SMsgWriter {
 public:
  SMsgWriterV3(ConnectionParams* cp, rdr::OutStream* os);
  ~SMsgWriterV3() override;

  void writeServerInit() override;
  bool writeSetDesktopSize() override;
  void setCursorCallback(WriteSetCursorCallback* cb) override { cursorCallback = cb; }
  void writeSetCursor(int width, int height, const Point& hotspot, const void* data, const void* mask) override;
  bool hasPendingPseudoRects() override { return cursorCallback != nullptr || desktopSizePending; }
  void writeFramebufferUpdateStart(int nRects) override;
  void writeFramebufferUpdateStart() override;
  void writeFramebufferUpdateEnd() override;
  void startRect(const Rect& r, int encoding) override;
  void EndRect() override;
  void writeLastRect() override;

 protected:
  void startMsg(int type) override;
  void endMsg() override;

 protected:
  std::unique_ptr<rdr::MemOutStream> bufferStream;
  rdr::OutStream* connectionStream;
  int rectsWritten = 0;
  int rectsAnnounced = 0;
  WriteSetCursorCallback* cursorCallback = nullptr;
  bool desktopSizePending = false;
};

}  // namespace rfb
