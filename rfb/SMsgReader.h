#pragma once
// Decodes a client's messages into calls of its SMsgHandler. Runs on the connection's
// thread; every read may throw the stream's exceptions.
#include "rdr/InStream.h"
#include "rfb/SMsgHandler.h"

namespace rfb {

class SMsgReader {
 public:
  virtual ~SMsgReader() = default;
  virtual void readClientInit() = 0;
  // Reads one whole message.
  virtual void readMsg() = 0;
  rdr::InStream* getInStream() { return is; }

 protected:
  SMsgReader(SMsgHandler* handler, rdr::InStream* is);

  virtual void readSetPixelFormat();
  virtual void readSetEncodings();
  virtual void readFramebufferUpdateRequest();
  virtual void readKeyEvent();
  virtual void readPointerEvent();
  // A text longer than "MaxCutText" is skipped unread, as its bytes arrive: it is
  // never held whole.
  virtual void readClientCutText();
  // Drops what has arrived of a skipped text; true while some of it is still due.
  bool DiscardSkippedText();

  SMsgHandler* handler;
  rdr::InStream* is;
  rdr::U32 skipLeft = 0;
};

class SMsgReaderV3 : public SMsgReader {
 public:
  SMsgReaderV3(SMsgHandler* handler_, rdr::InStream* is_) : SMsgReader(handler_, is_) {}
  void readClientInit() override;
  // An unknown type throws "unknown message type" before anything more is read.
  void readMsg() override;
};

}  // namespace rfb
