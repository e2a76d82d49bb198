#include "rfb/SMsgReader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "rfb/ServerCore.h"

namespace rfb {

SMsgReader::SMsgReader(SMsgHandler* handler_, rdr::InStream* is_) : handler(handler_), is(is_) {}

void SMsgReader::readSetPixelFormat() {
  is->skip(3);
  PixelFormat pf;
  pf.Read(is);
  handler->SetPixelFormat(pf);
}

void SMsgReader::readSetEncodings() {
  is->skip(1);
  const int count = is->readUInt16();
  is->awaitBytes(size_t(count) * 4);
  std::vector<rdr::S32> encodings(size_t(count) + 1);
  for (int i = 0; i < count; ++i) encodings[size_t(i)] = is->readSInt32();
  handler->SetEncodings(count, encodings.data());
}

void SMsgReader::readFramebufferUpdateRequest() {
  const bool incremental = is->readUInt8() != 0;
  const int x = is->readUInt16();
  const int y = is->readUInt16();
  const int w = is->readUInt16();
  const int h = is->readUInt16();
  handler->FramebufferUpdateRequest(Rect(x, y, x + w, y + h), incremental);
}

void SMsgReader::readKeyEvent() {
  const bool down = is->readUInt8() != 0;
  is->skip(2);
  const rdr::U32 key = is->readUInt32();
  handler->KeyEvent(key, down);
}

void SMsgReader::readPointerEvent() {
  const int mask = is->readUInt8();
  const int x = is->readUInt16();
  const int y = is->readUInt16();
  handler->PointerEvent(Point(x, y), mask);
}

void SMsgReader::readClientCutText() {
  is->skip(3);
  const rdr::U32 len = is->readUInt32();
  const int limit = Server::maxCutText;
  if (limit < 0 || len > rdr::U32(limit)) {
    skipLeft = len;
    DiscardSkippedText();
    return;
  }
  is->awaitBytes(len);
  std::unique_ptr<char[]> text(new char[size_t(len) + 1]);
  is->readBytes(text.get(), len);
  text[len] = '\0';
  handler->ClientCutText(text.get(), int(len));
}

bool SMsgReader::DiscardSkippedText() {
  while (skipLeft > 0 && is->ptr < is->end) {
    const size_t n = std::min(size_t(is->end - is->ptr), size_t(skipLeft));
    is->skip(n);
    skipLeft -= rdr::U32(n);
  }
  return skipLeft > 0;
}

void SMsgReaderV3::readClientInit() { handler->HandleClientInit(is->readUInt8() != 0); }

void SMsgReaderV3::readMsg() {
  if (skipLeft > 0) {
    DiscardSkippedText();
    return;
  }
  const int type = is->readUInt8();
  switch (type) {
    case 0: readSetPixelFormat(); break;
    case 2: readSetEncodings(); break;
    case 3: readFramebufferUpdateRequest(); break;
    case 4: readKeyEvent(); break;
    case 5: readPointerEvent(); break;
    case 6: readClientCutText(); break;
    default: throw rdr::Exception("unknown message type");
  }
}

}  // namespace rfb
