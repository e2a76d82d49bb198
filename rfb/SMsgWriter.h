#pragma once
// Encodes the server's messages to one client: plain messages, framebuffer updates with
// their rectangles, and per-encoding statistics logged when the writer goes. Encoders are
// created on first use and kept, so their compression state spans updates. Used only on
// the connection's thread.
#include <cstddef>
#include <memory>

#include "rdr/OutStream.h"
#include "rdr/types.h"
#include "rfb/ColourMap.h"
#include "rfb/ConnectionParams.h"
#include "rfb/ImageGetter.h"
#include "rfb/Rect.h"
#include "rfb/Region.h"
#include "rfb/UpdateTracker.h"
#include "rfb/encodings.h"

namespace rfb {

class Encoder;

// Called inside a counted update to write the cursor rectangle it reserved.
class WriteSetCursorCallback {
 public:
  virtual ~WriteSetCursorCallback() = default;
  virtual void writeSetCursorCallback() = 0;
};

class SMsgWriter {
 public:
  // Logs the update and per-encoding statistics on "SMsgWriter".
  virtual ~SMsgWriter();

  virtual void writeServerInit() = 0;
  // Entries first .. first + count - 1 of cm.
  virtual void writeSetColourMapEntries(int first, int count, ColourMap* cm);
  virtual void writeBell();
  virtual void writeServerCutText(const char* str, int len);
  // False when the client cannot take a new size; else one is sent with the next update.
  virtual bool writeSetDesktopSize() = 0;
  virtual void setCursorCallback(WriteSetCursorCallback* cb) = 0;
  // data: width x height pixels in the client's format; mask: (width + 7) / 8 bytes a row.
  virtual void writeSetCursor(int width, int height, const Point& hotspot, const void* data, const void* mask) = 0;
  virtual bool hasPendingPseudoRects() { return false; }
  virtual void writeFramebufferUpdate(const UpdateRecord& ui, ImageGetter* ig, Region* updatedRegion);
  virtual void writeUpdateRects(const UpdateRecord& ui, ImageGetter* ig, Region* updatedRegion);
  // 0xFFFF leaves the count open; the update then ends with LastRect.
  virtual void writeFramebufferUpdateStart(int nRects) = 0;
  // Buffers the update and announces the real count at its end.
  virtual void writeFramebufferUpdateStart() = 0;
  virtual void writeFramebufferUpdateEnd() = 0;
  // With the client's preferred encoding. False: only *actual was sent.
  virtual bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual);
  virtual bool writeRect(const Rect& r, int encoding, ImageGetter* ig, Rect* actual);
  virtual void writeCopyRect(const Rect& r, int srcX, int srcY);
  virtual void startRect(const Rect& r, int encoding) = 0;
  virtual void EndRect() = 0;
  virtual void writeLastRect() = 0;

  // An H.264 frame as one Video rectangle.
  void WriteVideoRect(const Rect& r, const void* data, int length, int frameType);
  // At least required pixels, as many of requested as scratchIdealSize allows.
  rdr::U8* getScratch(int required, int requested, int* nPixels);
  int bitsPerPixel() const { return cp->pixelFormat.bpp; }
  rdr::OutStream* getOutStream() { return out; }
  const ConnectionParams* getConnectionParams() const { return cp; }

  int updatesWritten() const { return updateCount; }
  int rectsOfEncoding(int encoding) const { return rectsByEncoding[encoding & 0xff]; }
  long long bytesOfEncoding(int encoding) const { return bytesByEncoding[encoding & 0xff]; }

 protected:
  SMsgWriter(ConnectionParams* cp, rdr::OutStream* os);

  virtual void startMsg(int type) = 0;
  virtual void endMsg() = 0;

  int scratchIdealSize = 0;
  ConnectionParams* cp;
  rdr::OutStream* out;
  std::unique_ptr<Encoder> encoders[encodingMax + 1];
  size_t rectStartLength = 0;
  int rectEncoding = 0;
  int updateCount = 0;
  // 64-bit: a long share sends more than 2 GiB of one encoding.
  long long bytesByEncoding[encodingMax + 1] = {};
  int rectsByEncoding[encodingMax + 1] = {};
  long long rawEquivalentBytes = 0;
  std::unique_ptr<rdr::U8[]> scratch;
  size_t scratchSize = 0;
};

}  // namespace rfb
