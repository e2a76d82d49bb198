/*
 * Checks the RFB messages of both directions, byte for byte where a writer is tested and by
 * recorded callbacks where a reader is. Writer tests run a ServerSide over a memory stream and
 * compare its bytes with ones built by hand; reader tests put such bytes, or a writer's output, in
 * a stream and call readMsg until it is used up. On the viewer's side one readMsg takes the update
 * header and each later one a rectangle, so tests of a bad rectangle make one plain call before
 * the one that may throw. The rest covers version and encoding negotiation and messages that
 * arrive in pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rdr/QueueInStream.h"
#include "rfb/CMsgReader.h"
#include "rfb/CMsgWriter.h"
#include "rfb/ColourCube.h"
#include "rfb/ConnectionParams.h"
#include "rfb/Encoder.h"
#include "rfb/LogWriter.h"
#include "rfb/SMsgHandler.h"
#include "rfb/SMsgReader.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/encodings.h"
#include "tests/rfb/RecordingLogger.h"
#include "tests/rfb/RfbMessageFixtures.h"

namespace msgtest {

using rfbfix::BlockIn;
using rfbfix::Bytes;
using rfbfix::BytesOf;
using rfbfix::DrawingHandler;

const rfb::PixelFormat kMsgRgb888(32, 24, false, true, 255, 255, 255, 16, 8, 0);

// Returns the exception's text, or an empty string when fn finishes. EndOfStream is caught here as
// well, which lets a test expect "End of stream" as an ordinary result.
std::string ThrownText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const rdr::Exception& e) {
    return e.str();
  }
  return "";
}

// A server connection's parameters and writer over a memory stream.
struct ServerSide {
  ServerSide() {
    cp.width = 40;
    cp.height = 30;
    cp.setPF(kMsgRgb888);
  }
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  // Declared last because it holds pointers to cp and out: members are built in order and
  // destroyed in reverse, so both outlive the writer. A copied ServerSide would have a writer that
  // points into the first one.
  rfb::SMsgWriterV3 writer{&cp, &out};
};

// Supplies the cursor when the writer asks for it during an update, not when the callback is
// registered. It must therefore live until the update has ended.
class CursorWriter : public rfb::WriteSetCursorCallback {
 public:
  explicit CursorWriter(rfb::SMsgWriter* w) : writer(w) {}
  void writeSetCursorCallback() override {
    std::vector<uint8_t> pixels(5 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    // One byte per row, since five bits round up to one byte, with the leftmost pixel in the
    // highest bit. 0xf8 covers all five pixels, 0x50 the second and fourth, 0x20 the middle one.
    const uint8_t mask[3] = {0xf8, 0x50, 0x20};
    writer->writeSetCursor(5, 3, rfb::Point(2, 1), pixels.data(), mask);
  }
  rfb::SMsgWriter* writer;
};

struct GoldenCase {
  const char* name;
  std::function<void(ServerSide&)> write;
  std::vector<uint8_t> expected;
};

// A cursor rectangle carries the hotspot (2, 1) where others carry their position. After the
// 12-byte header come 60 bytes of pixels and 3 of mask.
std::vector<uint8_t> CursorBody() {
  Bytes b;
  b.rect(2, 1, 5, 3, rfb::pseudoEncodingCursor);
  for (int i = 0; i < 5 * 3 * 4; ++i) b.be(1, i);
  return b.raw({0xf8, 0x50, 0x20}).v;
}

TEST(SMsgWriterGolden, WritesTheLayoutsByteForByte) {
  const std::vector<GoldenCase> cases = {
      {"counted update with a pending desktop size",
       [](ServerSide& s) {
         s.cp.acceptsDesktopSize = true;
         // The size change is only queued here. It is written after the three copies, and the
         // header counts it: 3 + 1 = 4. On failure the ASSERT leaves this lambda only, not the
         // test.
         ASSERT_TRUE(s.writer.writeSetDesktopSize());
         s.writer.writeFramebufferUpdateStart(3);
         for (int i = 0; i < 3; ++i) s.writer.writeCopyRect(rfb::Rect(i, 0, i + 1, 1), 9, 8);
         s.writer.writeFramebufferUpdateEnd();
       },
       Bytes()
           .raw({0, 0})
           .be(2, 4)
           .rect(0, 0, 1, 1, 1).be(2, 9).be(2, 8)
           .rect(1, 0, 1, 1, 1).be(2, 9).be(2, 8)
           .rect(2, 0, 1, 1, 1).be(2, 9).be(2, 8)
           .rect(0, 0, 40, 30, rfb::pseudoEncodingDesktopSize)
           .v},
      {"open count ended by one LastRect",
       [](ServerSide& s) {
         // 0xFFFF stands for an unknown number of rectangles, so two may follow without a count
         // error and the end is marked by a LastRect.
         s.writer.writeFramebufferUpdateStart(0xFFFF);
         for (int i = 0; i < 2; ++i) s.writer.writeCopyRect(rfb::Rect(0, i, 1, i + 1), 3, 4);
         s.writer.writeFramebufferUpdateEnd();
       },
       Bytes()
           .raw({0, 0, 0xff, 0xff})
           .rect(0, 0, 1, 1, 1).be(2, 3).be(2, 4)
           .rect(0, 1, 1, 1, 1).be(2, 3).be(2, 4)
           .rect(0, 0, 0, 0, rfb::pseudoEncodingLastRect)
           .v},
      {"buffered update of five rectangles",
       [](ServerSide& s) {
         // Without a count the rectangles are held back until the end, because the header in front
         // of them needs the final number, here 5.
         s.writer.writeFramebufferUpdateStart();
         for (int i = 0; i < 5; ++i) s.writer.writeCopyRect(rfb::Rect(i, i, i + 2, i + 2), 0, 1);
         s.writer.writeFramebufferUpdateEnd();
       },
       [] {
         Bytes b;
         b.raw({0, 0}).be(2, 5);
         for (int i = 0; i < 5; ++i) b.rect(i, i, 2, 2, 1).be(2, 0).be(2, 1);
         return b.v;
       }()},
      {"cursor of 5 x 3 pixels with its mask in the place the update reserved",
       [](ServerSide& s) {
         // The caller announces one rectangle and the writer adds the cursor itself, so the header
         // says 2 and the cursor precedes the copy.
         s.cp.acceptsCursorShape = true;
         CursorWriter cursor(&s.writer);
         s.writer.setCursorCallback(&cursor);
         s.writer.writeFramebufferUpdateStart(1);
         s.writer.writeCopyRect(rfb::Rect(0, 0, 1, 1), 5, 5);
         s.writer.writeFramebufferUpdateEnd();
       },
       Bytes().raw({0, 0}).be(2, 2).raw(CursorBody()).rect(0, 0, 1, 1, 1).be(2, 5).be(2, 5).v},
      {"ServerCutText", [](ServerSide& s) { s.writer.writeServerCutText("hi!", 3); },
       Bytes().raw({3, 0, 0, 0}).be(4, 3).raw({'h', 'i', '!'}).v},
      {"SetColourMapEntries of a 6 x 6 x 6 cube",
       [](ServerSide& s) {
         // Blue varies fastest in the cube: entry 0 is black and entry 1 has blue at one fifth of
         // 65535, which is 13107.
         rfb::ColourCube cube(6, 6, 6);
         s.writer.writeSetColourMapEntries(0, 2, &cube);
       },
       Bytes().raw({1, 0}).be(2, 0).be(2, 2).be(2, 0).be(2, 0).be(2, 0).be(2, 0).be(2, 0).be(2, 13107).v},
      {"Bell", [](ServerSide& s) { s.writer.writeBell(); }, {2}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh connection for each case, so that no pending rectangle or open update carries over.
    ServerSide s;
    c.write(s);
    EXPECT_EQ(BytesOf(s.out), c.expected);
  }
}

TEST(SMsgWriterGolden, ViewerReadsTheCursorAndTheRestOfTheUpdate) {
  ServerSide s;
  s.cp.acceptsCursorShape = true;
  CursorWriter cursor(&s.writer);
  s.writer.setCursorCallback(&cursor);
  s.writer.writeFramebufferUpdateStart(1);
  s.writer.writeCopyRect(rfb::Rect(0, 0, 1, 1), 5, 5);
  s.writer.writeFramebufferUpdateEnd();
  // Ending the update must clear the request for the cursor, or the next update would send it
  // again.
  EXPECT_FALSE(s.writer.hasPendingPseudoRects());

  DrawingHandler viewer(kMsgRgb888, 40, 30);
  BlockIn in(BytesOf(s.out));
  rfb::CMsgReaderV3 reader(&viewer, in.stream());
  while (!in.atEnd()) reader.readMsg();
  EXPECT_EQ(viewer.updateEnds, 1);
  EXPECT_EQ(viewer.cursorW, 5);
  EXPECT_EQ(viewer.cursorH, 3);
  EXPECT_EQ(viewer.cursorHotspot.x, 2);
  EXPECT_EQ(viewer.cursorHotspot.y, 1);
  // 5 x 3 pixels of 4 bytes.
  EXPECT_EQ(viewer.cursorData.size(), 60u);
  EXPECT_EQ(viewer.cursorMask, (std::vector<uint8_t>{0xf8, 0x50, 0x20}));
}

TEST(SMsgWriterGolden, CursorOfAClientThatStoppedAcceptingItIsDropped) {
  ServerSide s;
  s.cp.acceptsCursorShape = true;
  CursorWriter cursor(&s.writer);
  s.writer.setCursorCallback(&cursor);
  const rdr::S32 withoutCursor[1] = {rfb::encodingRaw};
  // The new list lacks the cursor encoding, so this withdraws acceptsCursorShape after the cursor
  // was queued. The update must then go out with a count of 1 and no cursor, and nothing may stay
  // pending.
  s.cp.setEncodings(1, withoutCursor);
  s.writer.writeFramebufferUpdateStart(1);
  s.writer.writeCopyRect(rfb::Rect(0, 0, 1, 1), 5, 5);
  EXPECT_EQ(ThrownText([&] { s.writer.writeFramebufferUpdateEnd(); }), "");
  EXPECT_EQ(BytesOf(s.out), Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 1, 1, 1).be(2, 5).be(2, 5).v);
  EXPECT_FALSE(s.writer.hasPendingPseudoRects());
}

// Reads pixel (x, y) of a 32-bpp frame as its value.
class SolidGetter : public rfb::ImageGetter {
 public:
  void getImage(void* dest, const rfb::Rect& r, int stride) override {
    // The stride counts pixels, not bytes, and 0 means tightly packed rows.
    if (stride == 0) stride = r.width();
    uint32_t* out = static_cast<uint32_t*>(dest);
    for (int y = r.tl.y; y < r.br.y; ++y)
      for (int x = r.tl.x; x < r.br.x; ++x) out[(y - r.tl.y) * stride + (x - r.tl.x)] = uint32_t(y * 100 + x);
  }
};

TEST(SMsgWriterGolden, UpdateFromARecordSendsCopiesFirstThenChanges) {
  ServerSide s;
  rfb::UpdateRecord ui;
  ui.copied.assign_union(rfb::Region(rfb::Rect(5, 0, 9, 2)));
  ui.copied.assign_union(rfb::Region(rfb::Rect(10, 5, 12, 6)));
  // The delta leads from source to destination, so the writer subtracts it: the rectangle at (5,
  // 0) is copied from (2, 0), the one at (10, 5) from (7, 5).
  ui.copyDelta = rfb::Point(3, 0);
  ui.changed.assign_union(rfb::Region(rfb::Rect(20, 20, 22, 21)));
  SolidGetter getter;
  rfb::Region updated;
  s.writer.writeFramebufferUpdate(ui, &getter, &updated);
  // Copies must precede changes, because the viewer copies from its own frame buffer and a change
  // drawn first could overwrite a source. The raw pixels are 20 * 100 + 20 = 2020 = 0x7e4 and
  // 2021, lowest byte first.
  EXPECT_EQ(BytesOf(s.out), Bytes()
                                .raw({0, 0}).be(2, 3)
                                .rect(5, 0, 4, 2, 1).be(2, 2).be(2, 0)
                                .rect(10, 5, 2, 1, 1).be(2, 7).be(2, 5)
                                .rect(20, 20, 2, 1, 0).raw({0xe4, 0x07, 0, 0, 0xe5, 0x07, 0, 0})
                                .v);
  // The region reported back covers the copied destinations as well as the changed part.
  rfb::Region expected(rfb::Rect(20, 20, 22, 21));
  expected.assign_union(ui.copied);
  EXPECT_TRUE(updated.equals(expected));
}

TEST(SMsgWriterGolden, CountMismatchesThrow) {
  struct Case {
    const char* name;
    std::function<void(ServerSide&)> write;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"one rectangle too many",
       [](ServerSide& s) {
         // The surplus is noticed when the second rectangle starts, so no call to end the update
         // is needed.
         s.writer.writeFramebufferUpdateStart(1);
         s.writer.writeCopyRect(rfb::Rect(0, 0, 1, 1), 0, 0);
         s.writer.writeCopyRect(rfb::Rect(0, 0, 1, 1), 0, 0);
       },
       "SMsgWriterV3::startRect: nRects out of sync"},
      {"one rectangle too few",
       [](ServerSide& s) {
         // A shortage can only be noticed at the end, when one of the two announced rectangles has
         // not been written.
         s.writer.writeFramebufferUpdateStart(2);
         s.writer.writeCopyRect(rfb::Rect(0, 0, 1, 1), 0, 0);
         s.writer.writeFramebufferUpdateEnd();
       },
       "SMsgWriterV3::writeFramebufferUpdateEnd: nRects out of sync"},
      {"plain message inside a buffered update",
       [](ServerSide& s) {
         // Other messages are refused while an update is open, since their bytes would land among
         // its rectangles.
         s.writer.writeFramebufferUpdateStart();
         s.writer.writeBell();
       },
       "startMsg called while writing an update?"},
      {"desktop size to a client that stopped accepting it",
       [](ServerSide& s) {
         s.writer.writeSetDesktopSize();
         s.cp.acceptsDesktopSize = false;
         s.writer.writeFramebufferUpdateStart();
         s.writer.writeFramebufferUpdateEnd();
       },
       "SMsgWriterV3::writeFramebufferUpdateEnd Client does not support desktop resize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerSide s;
    EXPECT_EQ(ThrownText([&] { c.write(s); }), c.text);
  }
}

TEST(SMsgWriterGolden, VideoRectCarriesLengthAndFrameType) {
  ServerSide s;
  s.writer.writeFramebufferUpdateStart(1);
  const uint8_t h264[3] = {0, 0, 1};
  s.writer.WriteVideoRect(rfb::Rect(0, 0, 16, 8), h264, 3, 1);
  s.writer.writeFramebufferUpdateEnd();
  // The length field is 4 for 3 bytes of data because it includes the frame type byte. Type 1 is
  // sent as the character '1', which is 49.
  EXPECT_EQ(BytesOf(s.out),
            Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 16, 8, rfb::encodingVideo).be(4, 4).be(1, 49).raw({0, 0, 1}).v);
  EXPECT_EQ(s.writer.rectsOfEncoding(rfb::encodingVideo), 1);
  EXPECT_EQ(s.writer.bytesOfEncoding(rfb::encodingVideo), 12 + 4 + 1 + 3);
}

TEST(SMsgWriterGolden, LogsStatisticsPerEncodingWhenDestroyed) {
  // Discards lines logged by earlier tests, so that the comparison below sees only this writer's.
  TestLog().Take();
  rfb::LogWriter::SetLogParams("SMsgWriter:TestLog:100");
  {
    // The inner scope matters: the statistics are logged by the writer's destructor, which has to
    // run before the lines are taken.
    ServerSide s;
    s.writer.writeFramebufferUpdateStart(2);
    s.writer.writeCopyRect(rfb::Rect(0, 0, 4, 4), 8, 8);
    s.writer.WriteVideoRect(rfb::Rect(0, 0, 4, 4), "ab", 2, 0);
    s.writer.writeFramebufferUpdateEnd();
  }
  const std::vector<std::string> lines = TestLog().Take();
  // Logging is redirected for the whole process, so it is set back before the check, for the tests
  // that follow.
  rfb::LogWriter::SetLogParams("SMsgWriter::0");
  // Video: 12 + 4 + 1 + 2 bytes for a raw equivalent of 12 + 16 x 4.
  EXPECT_EQ(lines, (std::vector<std::string>{"SMsgWriter|30|framebuffer updates 1",
                                             "SMsgWriter|30|  copyRect rects 1, bytes 16",
                                             "SMsgWriter|30|  Video rects 1, bytes 19",
                                             "SMsgWriter|30|  raw bytes equivalent 76, compression ratio 4.000000"}));
}

// Client to server.

class RecordingServerHandler : public rfb::SMsgHandler {
 public:
  void ClientCutText(const char* str, int len) override { cutTexts.push_back(std::string(str, size_t(len))); }
  // A release is stored as the negated key, which keeps press and release apart in one list of
  // ints.
  void KeyEvent(rdr::U32 key, bool down) override { keys.push_back(down ? int(key) : -int(key)); }
  void PointerEvent(const rfb::Point& p, int mask) override { pointers.push_back({p.x, p.y, mask}); }
  void FramebufferUpdateRequest(const rfb::Rect& r, bool incremental) override {
    requests.push_back({r.tl.x, r.tl.y, r.br.x, r.br.y, incremental ? 1 : 0});
  }
  std::vector<std::string> cutTexts;
  std::vector<int> keys;
  std::vector<std::vector<int>> pointers, requests;
};

TEST(SMsgReader, ReadsWhatTheClientWriterWrites) {
  rdr::MemOutStream out;
  rfb::ConnectionParams clientCp;
  // The client's own size is what the writer limits pointer positions to; the server side is given
  // no size in this test. With a width of 1024 an x of 2000 becomes 1023, and -5 becomes 0.
  clientCp.width = 1024;
  clientCp.height = 768;
  rfb::CMsgWriterV3 writer(&clientCp, &out);
  const rfb::PixelFormat rgb565(16, 16, true, true, 31, 63, 31, 11, 5, 0);
  writer.writeSetPixelFormat(rgb565);
  // Order is preference: 5 comes before 16 and is chosen. The cursor entry and the 1 for CopyRect
  // only switch abilities on.
  const rdr::S32 encodings[4] = {5, 16, rfb::pseudoEncodingCursor, 1};
  writer.writeSetEncodings(4, encodings);
  writer.writeFramebufferUpdateRequest(rfb::Rect(1, 2, 11, 22), true);
  writer.KeyEvent(0xff0d, true);
  writer.PointerEvent(rfb::Point(-5, 700), 1);
  writer.PointerEvent(rfb::Point(2000, 10), 4);
  writer.ClientCutText("text", 4);

  RecordingServerHandler server;
  BlockIn in(BytesOf(out));
  rfb::SMsgReaderV3 reader(&server, in.stream());
  while (!in.atEnd()) reader.readMsg();
  EXPECT_TRUE(server.cp.pixelFormat.equal(rgb565));
  EXPECT_TRUE(server.cp.pixelFormat.bigEndian);
  EXPECT_EQ(server.cp.preferredEncoding, 5);
  EXPECT_TRUE(server.cp.acceptsCursorShape);
  EXPECT_TRUE(server.cp.acceptsCopyRect);
  EXPECT_FALSE(server.cp.acceptsDesktopSize);
  EXPECT_EQ(server.requests, (std::vector<std::vector<int>>{{1, 2, 11, 22, 1}}));
  EXPECT_EQ(server.keys, (std::vector<int>{0xff0d}));
  // Pointer positions are clamped to the frame buffer.
  EXPECT_EQ(server.pointers, (std::vector<std::vector<int>>{{0, 700, 1}, {1023, 10, 4}}));
  EXPECT_EQ(server.cutTexts, (std::vector<std::string>{"text"}));
}

TEST(SMsgReader, CutTextOverTheLimitIsSkippedAndTheNextMessageRead) {
  // The limit is inclusive: 262144 bytes are delivered, one more is skipped.
  for (const uint32_t len : {262144u, 262145u}) {
    SCOPED_TRACE(len);
    Bytes b;
    b.raw({6, 0, 0, 0}).be(4, len);
    b.v.resize(b.v.size() + len, 'x');
    // A key press right behind the text shows that exactly len bytes were consumed; one too many
    // or too few would garble it.
    b.raw({4, 1, 0, 0}).be(4, 0x61);
    RecordingServerHandler server;
    BlockIn in(b.v);
    rfb::SMsgReaderV3 reader(&server, in.stream());
    reader.readMsg();
    reader.readMsg();
    EXPECT_EQ(server.cutTexts.size(), len <= 262144 ? 1u : 0u);
    if (!server.cutTexts.empty()) {
      EXPECT_EQ(server.cutTexts[0].size(), len);
    }
    EXPECT_EQ(server.keys, (std::vector<int>{0x61}));
  }
}

TEST(SMsgReader, UnknownTypesThrowBeforeReadingMore) {
  for (const uint8_t type : {1, 7, 255}) {
    SCOPED_TRACE(int(type));
    RecordingServerHandler server;
    BlockIn in({type, 9, 9});
    rfb::SMsgReaderV3 reader(&server, in.stream());
    EXPECT_EQ(ThrownText([&] { reader.readMsg(); }), "unknown message type");
    // Only the type byte may be consumed: the length of an unknown message cannot be known, so the
    // two bytes after it stay unread.
    EXPECT_EQ(in.stream()->end - in.stream()->ptr, 2);
  }
}

TEST(ConnectionParams, VersionTextArrivesSplit) {
  rfb::ConnectionParams cp;
  bool done = true;
  const std::string first = "RFB 0", second = "03.008\n";
  // There is no descriptor behind the stream, so its bytes come only from setBlock.
  rdr::FdInStream in(-1, -1, 64);
  in.setBlock(first.data(), first.size());
  // True with done false means that the text is good so far but incomplete. The five characters
  // are kept in cp, and the next seven complete the twelve of a version line.
  EXPECT_TRUE(cp.readVersion(&in, &done));
  EXPECT_FALSE(done);
  in.setBlock(second.data(), second.size());
  EXPECT_TRUE(cp.readVersion(&in, &done));
  EXPECT_TRUE(done);
  EXPECT_EQ(cp.majorVersion, 3);
  EXPECT_EQ(cp.minorVersion, 8);
  EXPECT_FALSE(cp.readVersion(&in, &done));

  rfb::ConnectionParams other;
  // Also twelve characters long, so it is refused for its content and not for being short.
  const std::string junk = "HTTP/1.1 200";
  in.setBlock(junk.data(), junk.size());
  EXPECT_FALSE(other.readVersion(&in, &done));

  rdr::MemOutStream out;
  cp.writeVersion(&out);
  EXPECT_EQ(std::string(static_cast<const char*>(out.data()), out.length()), "RFB 003.008\n");
}

TEST(ConnectionParams, EarliestSupportedEncodingWins) {
  struct Case {
    std::vector<rdr::S32> list;
    int preferred;
    bool cursor, copyRect, desktopSize;
  };
  // An entry is passed over when no encoder exists for it, like 99, or when it is not a choice for
  // pixels, like 1 for CopyRect. If nothing remains, the preference is 0, Raw; an empty list gives
  // the same.
  const std::vector<Case> cases = {
      {{5, 16, rfb::pseudoEncodingCursor, 1}, 5, true, true, false},
      {{99, 2, 0, rfb::pseudoEncodingDesktopSize}, 2, false, false, true},
      {{-1, 300, 1}, 0, false, true, false},
      {{}, 0, false, false, false},
  };
  for (const Case& c : cases) {
    rfb::ConnectionParams cp;
    cp.setEncodings(int(c.list.size()), c.list.data());
    EXPECT_EQ(cp.preferredEncoding, c.preferred);
    EXPECT_EQ(cp.acceptsCursorShape, c.cursor);
    EXPECT_EQ(cp.acceptsCopyRect, c.copyRect);
    EXPECT_EQ(cp.acceptsDesktopSize, c.desktopSize);
  }
  rfb::ConnectionParams cp;
  EXPECT_EQ(ThrownText([&] { cp.setPF(rfb::PixelFormat(24, 24, false, true, 255, 255, 255, 16, 8, 0)); }),
            "setPF: not 8, 16 or 32 bpp?");
  // setPF stores the format before it checks it, so a caller that catches the exception still
  // finds the refused format in cp.
  EXPECT_EQ(cp.pixelFormat.bpp, 24);
}

// Exists only so that the video encoding can be registered; the test negotiates encodings and
// writes no rectangle with it.
class StandInVideoEncoder : public rfb::Encoder {
 public:
  static rfb::Encoder* create(rfb::SMsgWriter*) { return new StandInVideoEncoder; }
  bool writeRect(const rfb::Rect&, rfb::ImageGetter*, rfb::Rect*) override { return false; }
};

TEST(ConnectionParams, EncodingEightOnlyForOptedInConnections) {
  // The registry is shared by the whole process, so an encoder that is already there is kept.
  if (!rfb::Encoder::supported(rfb::encodingVideo))
    rfb::Encoder::registerEncoder(rfb::encodingVideo, StandInVideoEncoder::create);
  const rdr::S32 list[3] = {8, 5, 0};
  rfb::ConnectionParams plain;
  plain.setEncodings(3, list);
  EXPECT_EQ(plain.preferredEncoding, 5);
  rfb::ConnectionParams host;
  // The opt-in has to be set before setEncodings, which makes the choice. Without it the same list
  // skips 8, although it stands first, and yields 5.
  host.videoOptIn = true;
  host.setEncodings(3, list);
  EXPECT_EQ(host.preferredEncoding, 8);
}

// Server to client.

TEST(CMsgReader, ReadsServerInit) {
  class InitHandler : public DrawingHandler {
   public:
    // Starts at 1 x 1, so that the 40 x 30 checked below can only have come from the message.
    InitHandler() : DrawingHandler(kMsgRgb888, 1, 1) {}
    void serverInit() override { ++inits; }
    int inits = 0;
  } viewer;
  ServerSide s;
  s.cp.setName("desk");
  s.writer.writeServerInit();
  BlockIn in(BytesOf(s.out));
  rfb::CMsgReaderV3 reader(&viewer, in.stream());
  reader.readServerInit();
  EXPECT_EQ(viewer.inits, 1);
  EXPECT_EQ(viewer.cp.width, 40);
  EXPECT_EQ(viewer.cp.height, 30);
  EXPECT_EQ(viewer.cp.name, "desk");
  EXPECT_TRUE(viewer.cp.pixelFormat.equal(kMsgRgb888));
}

TEST(CMsgReader, RectanglesAreCheckedAgainstTheFrameBuffer) {
  struct Case {
    int x, y, w, h;
    const char* thrown;
  };
  // The frame is 40 x 30, so 10 + 30 and 10 + 20 just fit and one more does not. 65535 + 65535
  // would wrap to 65534 in 16 bits. An empty rectangle may sit on the right edge itself.
  const std::vector<Case> cases = {
      {10, 10, 30, 20, ""},
      {10, 10, 31, 20, "Rect too big"},
      {10, 10, 30, 21, "Rect too big"},
      {65535, 0, 65535, 1, "Rect too big"},
      {0, 65535, 1, 65535, "Rect too big"},
      // Edges that wrap to 0 in 16 bits.
      {65535, 0, 1, 1, "Rect too big"},
      {0, 65535, 1, 1, "Rect too big"},
      {40, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.w);
    Bytes b;
    // The copy source is (0, 0), which fits whenever the rectangle does, so only the check of the
    // destination can throw.
    b.raw({0, 0}).be(2, 1).rect(c.x, c.y, c.w, c.h, rfb::encodingCopyRect).be(2, 0).be(2, 0);
    DrawingHandler viewer(kMsgRgb888, 40, 30);
    BlockIn in(b.v);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    reader.readMsg();
    EXPECT_EQ(ThrownText([&] { reader.readMsg(); }), c.thrown);
  }
}

TEST(CMsgReader, CopyRectSourcesAreCheckedAgainstTheFrameBuffer) {
  struct Case {
    int srcX, srcY;
    const char* thrown;
  };
  // A 30 x 20 rectangle at (0, 0) in 40 x 30.
  const std::vector<Case> cases = {
      {10, 10, ""},
      {11, 0, "CopyRect source outside the frame buffer"},
      {0, 11, "CopyRect source outside the frame buffer"},
      {65535, 0, "CopyRect source outside the frame buffer"},
      {0, 65535, "CopyRect source outside the frame buffer"},
  };
  // Source plus size has to stay inside: 10 + 30 = 40 passes, 11 + 30 = 41 does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.srcX) + "," + std::to_string(c.srcY));
    Bytes b;
    b.raw({0, 0}).be(2, 1).rect(0, 0, 30, 20, rfb::encodingCopyRect).be(2, c.srcX).be(2, c.srcY);
    DrawingHandler viewer(kMsgRgb888, 40, 30);
    BlockIn in(b.v);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    reader.readMsg();
    EXPECT_EQ(ThrownText([&] { reader.readMsg(); }), c.thrown);
  }
}

TEST(CMsgReader, UpdatesEndAtTheirCountOrAtLastRect) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int ends;
  };
  // Each message ends in a Bell (type 2), which is read properly only if the update stopped at the
  // right byte. With LastRect second of three, the third rectangle is no longer awaited.
  const std::vector<Case> cases = {
      {"LastRect as the second of three",
       Bytes().raw({0, 0}).be(2, 3).rect(0, 0, 1, 1, 0).be(4, 0x11223344)
           .rect(0, 0, 0, 0, rfb::pseudoEncodingLastRect).raw({2}).v,
       1},
      {"no rectangles: started, never ended", Bytes().raw({0, 0}).be(2, 0).raw({2}).v, 0},
      {"desktop size rectangle", Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 64, 48, -223).raw({2}).v, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingHandler viewer(kMsgRgb888, 40, 30);
    BlockIn in(c.bytes);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    while (!in.atEnd()) reader.readMsg();
    EXPECT_EQ(viewer.updateStarts, 1);
    EXPECT_EQ(viewer.updateEnds, c.ends);
    EXPECT_EQ(viewer.bells, 1);
  }
}

TEST(CMsgReader, CutTextOverTheLimitIsSkippedAndTheNextMessageRead) {
  for (const uint32_t len : {262144u, 262145u}) {
    SCOPED_TRACE(len);
    Bytes b;
    b.raw({3, 0, 0, 0}).be(4, len);
    b.v.resize(b.v.size() + len, 'y');
    b.raw({2});
    DrawingHandler viewer(kMsgRgb888, 4, 4);
    BlockIn in(b.v);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    // The viewer reports a skipped text on stderr, so the output is captured to compare it; a text
    // at the limit must print nothing.
    testing::internal::CaptureStderr();
    reader.readMsg();
    reader.readMsg();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(viewer.cutTexts.size(), len <= 262144 ? 1u : 0u);
    EXPECT_EQ(err, len <= 262144 ? "" : "cut text too long (262145 bytes) - ignoring\n");
    EXPECT_EQ(viewer.bells, 1);
  }
}

// Feeds bytes to a reader in chunks of `chunk` bytes the way a viewer's socket loop
// does: a message cut short is rewound and tried again once the rest it waits for is in.
struct Trickle {
  int attempts = 0;  // readMsg calls, each reading from the message's start
  int rewinds = 0;
  void Feed(rfb::CMsgReaderV3& reader, rdr::QueueInStream& in, const std::vector<uint8_t>& bytes, size_t chunk) {
    for (size_t at = 0; at < bytes.size(); at += chunk) {
      in.append(bytes.data() + at, std::min(chunk, bytes.size() - at));
      // readyToRetry holds the next attempt back until the bytes the failed read wanted are in.
      // Without it each new byte would cost another attempt. The loop goes on while bytes remain,
      // since one chunk may complete several messages.
      while (in.avail() > 0 && in.readyToRetry()) {
        // Marked before each attempt, so that a rewind returns to the start of this message and
        // not of an earlier one.
        in.mark();
        ++attempts;
        try {
          reader.readMsg();
        } catch (rdr::EndOfStream&) {
          in.rewind();
          ++rewinds;
          break;
        }
      }
    }
  }
};

// A server dripping a long message byte by byte must not make the viewer read it again
// from its start with every byte: that costs the message's length squared.
TEST(CMsgReader, AMessageDrippedByteByByteIsReadOnceWhole) {
  const rfb::PixelFormat pf = kMsgRgb888;
  std::vector<uint8_t> pix(64 * 64 * 4);
  for (size_t i = 0; i < pix.size(); ++i) pix[i] = uint8_t(i * 7);
  Bytes rre;
  // 400 subrectangles of 12 bytes each after the count and the background colour. Taking the
  // positions modulo 60 and 50 keeps each 4 x 3 one inside 64 x 64.
  rre.be(4, 400).be(4, 0x00102030);
  for (int i = 0; i < 400; ++i) rre.be(4, 0x00ff00ff).be(2, i % 60).be(2, i % 50).be(2, 4).be(2, 3);
  Bytes hextile;
  // 64 x 64 pixels make 16 tiles, each a type byte and 16 x 16 x 4 = 1024 bytes.
  for (int t = 0; t < 16; ++t) {
    hextile.raw({1});  // a raw tile
    hextile.raw(std::vector<uint8_t>(pix.begin() + t * 1024, pix.begin() + (t + 1) * 1024));
  }
  Bytes colours;
  colours.raw({1, 0}).be(2, 0).be(2, 256);
  // The largest value is 767 * 85 = 65195, which still fits in 16 bits.
  for (int i = 0; i < 256 * 3; ++i) colours.be(2, i * 85);
  Bytes cut;
  cut.raw({3, 0, 0, 0}).be(4, 20000);
  cut.v.resize(cut.v.size() + 20000, 'q');
  Bytes cursor;
  cursor.raw({0, 0}).be(2, 1).rect(1, 1, 64, 64, rfb::pseudoEncodingCursor).raw(pix);
  // The mask takes 8 bytes for each of the 64 rows.
  cursor.v.resize(cursor.v.size() + 64 * 8, 0xff);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // An upper bound, not an exact count. The raw message is 16400 bytes long, so trying again at
    // each byte would go far beyond its 20.
    int maxAttempts;
  };
  const Case cases[] = {
      {"raw", Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 64, 64, rfb::encodingRaw).raw(pix).v, 20},
      // RRE is drawn a subrectangle at a time, as they arrive: two tries each.
      {"rre", Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 64, 64, rfb::encodingRRE).raw(rre.v).v, 2 * 400 + 20},
      // Hextile's length is known a tile at a time.
      {"hextile", Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 64, 64, rfb::encodingHextile).raw(hextile.v).v, 60},
      {"colour map", colours.v, 20},
      {"cut text", cut.v, 20},
      {"cursor", cursor.v, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingHandler viewer(pf, 64, 64);
    rdr::QueueInStream in;
    rfb::CMsgReaderV3 reader(&viewer, &in);
    Trickle drip;
    drip.Feed(reader, in, c.bytes, 1);
    EXPECT_EQ(in.avail(), 0u);
    EXPECT_LE(drip.attempts, c.maxAttempts) << "for " << c.bytes.size() << " bytes";
    // Whichever kind of message was fed, exactly one must have arrived: an ended update, a colour
    // map of 256 x 3 = 768 values, or a cut text.
    EXPECT_EQ(viewer.updateEnds + int(viewer.colourMap.size() / 768) + int(viewer.cutTexts.size()), 1);
  }
}

// A cut text over the limit is dropped as it arrives: the viewer never holds it whole
// waiting to skip it at once, and reads the message after it.
TEST(CMsgReader, CutTextOverTheLimitIsDroppedAsItArrives) {
  // 8 MiB, which Feed delivers in 2048 full chunks and a last one of 9 bytes that also holds the
  // Bell.
  const uint32_t len = 8u << 20;
  Bytes b;
  b.raw({3, 0, 0, 0}).be(4, len);
  b.v.resize(b.v.size() + len, 'z');
  b.raw({2});
  DrawingHandler viewer(kMsgRgb888, 4, 4);
  rdr::QueueInStream in;
  rfb::CMsgReaderV3 reader(&viewer, &in);
  Trickle drip;
  testing::internal::CaptureStderr();
  drip.Feed(reader, in, b.v, 4096);
  testing::internal::GetCapturedStderr();
  // No rewind at all means that readMsg returned normally while part of the text was outstanding,
  // and that the reader remembered how much was left to drop.
  EXPECT_EQ(drip.rewinds, 0);
  EXPECT_TRUE(viewer.cutTexts.empty());
  EXPECT_EQ(viewer.bells, 1);
}

TEST(CMsgReader, UnknownTypesAndEncodingsThrow) {
  {
    DrawingHandler viewer(kMsgRgb888, 4, 4);
    BlockIn in({4, 0, 0});
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ThrownText([&] { reader.readMsg(); }), "unknown message type");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown message type 4\n");
  }
  // 255 and 256 lie on either side of what a byte can hold, and -1 checks that a negative number
  // is refused like the others.
  for (const int encoding : {3, 255, 256, -1}) {
    SCOPED_TRACE(encoding);
    DrawingHandler viewer(kMsgRgb888, 4, 4);
    BlockIn in(Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 1, 1, encoding).be(4, 0).v);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    reader.readMsg();
    EXPECT_EQ(ThrownText([&] { reader.readMsg(); }), "Unknown rect encoding");
  }
}

TEST(CMsgReader, RefusesCursorsTooLargeToAllocate) {
  // 1024 is the largest side accepted. The viewer's frame is only 4 x 4, so a cursor is held to
  // this bound and not to the frame buffer's size.
  for (const int side : {1024, 1025, 65535}) {
    SCOPED_TRACE(side);
    DrawingHandler viewer(kMsgRgb888, 4, 4);
    BlockIn in(Bytes().raw({0, 0}).be(2, 1).rect(0, 0, side, 1, rfb::pseudoEncodingCursor).v);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    reader.readMsg();
    // A cursor within the bound is read until its bytes run out.
    EXPECT_EQ(ThrownText([&] { reader.readMsg(); }), side <= 1024 ? "End of stream" : "Cursor too big");
  }
}

TEST(CMsgWriter, SetEncodingsOrder) {
  struct Case {
    int preferred;
    bool cursor, desktopSize, copyRect;
    std::vector<int> sent;
  };
  // The order sent is the accepted pseudo-encodings, the preferred encoding, CopyRect if wanted,
  // the remaining decoders and Raw last. The preferred one is not repeated: with 16 preferred, the
  // rest is 7, 5, 2.
  const std::vector<Case> cases = {
      // 4 has no decoder in this library, so it is not sent.
      {4, true, false, true, {-239, 1, 16, 7, 5, 2, 0}},
      {16, true, false, true, {-239, 16, 1, 7, 5, 2, 0}},
      {5, true, false, true, {-239, 5, 1, 16, 7, 2, 0}},
      {2, false, true, false, {-223, 2, 16, 7, 5, 0}},
  };
  for (const Case& c : cases) {
    rdr::MemOutStream out;
    rfb::ConnectionParams cp;
    cp.acceptsCursorShape = c.cursor;
    cp.acceptsDesktopSize = c.desktopSize;
    rfb::CMsgWriterV3 writer(&cp, &out);
    writer.writeSetEncodings(c.preferred, c.copyRect);
    Bytes expected;
    expected.raw({2, 0}).be(2, int64_t(c.sent.size()));
    // Pseudo-encodings are negative and go out in two's complement: -239 becomes 0xffffff11.
    for (int e : c.sent) expected.be(4, e);
    EXPECT_EQ(BytesOf(out), expected.v);
  }
}

}  // namespace msgtest
