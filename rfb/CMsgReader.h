#pragma once
// Decodes the server's messages into calls of the viewer's CMsgHandler and hands each
// rectangle to the decoder of its encoding (created on first use and kept). Every
// rectangle is checked against the frame buffer before it is decoded. Runs on the
// viewer's thread; every read may throw.
#include <cstddef>
#include <memory>

#include "rdr/InStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/Decoder.h"
#include "rfb/encodings.h"

namespace rfb {

class CMsgReader {
 public:
  virtual ~CMsgReader();
  virtual void readServerInit() = 0;
  // Reads one message, or one rectangle inside an update.
  virtual void readMsg() = 0;

  rdr::InStream* getInStream() { return is; }
  // At least required pixels, as many of requested as scratchIdealSize allows.
  rdr::U8* getScratch(int required, int requested, int* nPixels);
  int bitsPerPixel() const { return handler->cp.pixelFormat.bpp; }

  // Longest server cut text delivered; longer ones are skipped.
  static const rdr::U32 maxCutText = 262144;
  // Widest and highest cursor shape accepted.
  static const int maxCursorSize = 1024;

 protected:
  CMsgReader(CMsgHandler* handler, rdr::InStream* is);

  virtual void readSetColourMapEntries();
  virtual void readBell();
  virtual void readServerCutText();
  // Skips what has arrived of a cut text too long to deliver.
  void DiscardSkippedText();
  virtual void readFramebufferUpdateStart();
  virtual void readFramebufferUpdateEnd();
  // Throws BadDataException "Rect too big" for a rectangle outside the frame buffer and
  // "Unknown rect encoding" for an encoding without a decoder. False while the decoder
  // still has part of the rectangle to read (resumeRect goes on with it).
  virtual bool readRect(const Rect& r, int encoding);
  // Goes on with the rectangle left pending; true once it is done.
  bool resumeRect();
  // A source outside the frame buffer throws BadDataException.
  virtual void readCopyRect(const Rect& r);
  virtual void readSetCursor(int width, int height, const Point& hotspot);

  int scratchIdealSize = 0;
  CMsgHandler* handler;
  rdr::InStream* is;
  std::unique_ptr<Decoder> decoders[encodingMax + 1];
  std::unique_ptr<rdr::U8[]> scratch;
  size_t scratchSize = 0;
  // Bytes of a refused cut text still to skip.
  rdr::U32 skipLeft = 0;
  // The decoder whose rectangle is still arriving, or null.
  Decoder* resuming = nullptr;
  Rect resumingRect;
  int resumingEncoding = 0;
};

class CMsgReaderV3 : public CMsgReader {
 public:
  CMsgReaderV3(CMsgHandler* handler_, rdr::InStream* is_) : CMsgReader(handler_, is_) {}
  void readServerInit() override;
  void readMsg() override;

 protected:
  void readFramebufferUpdate();
  int rectsLeft = 0;
};

}  // namespace rfb
