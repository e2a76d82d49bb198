/*
 * Feeds SetPixelFormat messages with extreme or contradictory fields to the server-side reader and
 * checks that each is refused with a fixed text or translated. For an accepted format the frame is
 * translated once straight through the getter, then sent as Raw, RRE and Hextile, decoded by a
 * viewer and compared with that first result. The format stored in cp is shared by getter, writer
 * and viewer, so the message has to be read before they are used. A second test drives a getter
 * alone through an accepted and then a refused init.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rfb/CMsgReader.h"
#include "rfb/ColourMap.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgHandler.h"
#include "rfb/SMsgReader.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/encodings.h"
#include "tests/rfb/RfbMessageFixtures.h"

namespace hostiletest {

using rfbfix::BlockIn;
using rfbfix::Bytes;
using rfbfix::BytesOf;
using rfbfix::DrawingHandler;

// An empty result means nothing was thrown, so callers can compare accepted and refused cases in
// the same way. Exceptions not derived from rdr::Exception pass through and fail the test.
std::string HostileThrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const rdr::Exception& e) {
    return e.str();
  }
  return "";
}

// Multiplying by 257 spreads 0..255 over 0..65535, so 255 becomes 65535. Entry 1 is (257, 65278,
// 9509); the three channels run differently, so swapped channels would show.
class RampMap : public rfb::ColourMap {
 public:
  void lookup(int i, int* r, int* g, int* b) override {
    *r = i * 257;
    *g = (255 - i) * 257;
    *b = (i * 37 % 256) * 257;
  }
};

// A server connection as far as pixel formats go: the client's format is stored, then
// the connection's getter is set up again for it.
class TranslatingServer : public rfb::SMsgHandler {
 public:
  TranslatingServer(rfb::PixelBuffer* frame, bool economic) : fb(frame), tig(economic) {
    cp.width = frame->getRect().width();
    cp.height = frame->getRect().height();
  }
  // The base call must come first: init reads cp.pixelFormat, which that call fills in. If it
  // throws, init is not reached.
  void SetPixelFormat(const rfb::PixelFormat& pf) override {
    rfb::SMsgHandler::SetPixelFormat(pf);
    tig.init(fb, cp.pixelFormat);
  }
  rfb::PixelBuffer* fb;
  rfb::TransImageGetter tig;
};

// Plain ints, so that a case can hold the whole range of its wire field: 0 to 255 for the one-byte
// fields, 0 to 65535 for the maxima.
struct WirePF {
  int bpp, depth, bigEndian, trueColour, redMax, greenMax, blueMax, redShift, greenShift, blueShift;
};

// Builds 20 bytes: type 0 and three of padding, then the 16-byte format, whose last three bytes
// are padding too.
std::vector<uint8_t> SetPixelFormatMessage(const WirePF& f) {
  return Bytes()
      .raw({0, 0, 0, 0})
      .be(1, f.bpp).be(1, f.depth).be(1, f.bigEndian).be(1, f.trueColour)
      .be(2, f.redMax).be(2, f.greenMax).be(2, f.blueMax)
      .be(1, f.redShift).be(1, f.greenShift).be(1, f.blueShift)
      .raw({0, 0, 0})
      .v;
}

// Every value a client may put in SetPixelFormat reaches the translation tables and the
// encoders either refused or translated, never as a read or write outside them.
TEST(HostileClient, SetPixelFormatIsRefusedOrTranslatedSafely) {
  struct Case {
    const char* name;
    WirePF pf;
    const char* thrown;
  };
  const char* const kBpp = "setPF: not 8, 16 or 32 bpp?";
  const char* const kFields = "TransImageGetter: unusable pixel format";
  // The expected text also tells which stage refused: kBpp comes from storing the format, the
  // TransImageGetter texts from init. Shift 31 is accepted and 32 refused, the limit of a 32-bit
  // shift. In the last case shifts of 40 pass because a colour map format does not use them.
  const std::vector<Case> cases = {
      {"0 bpp", {0, 0, 0, 1, 255, 255, 255, 16, 8, 0}, kBpp},
      {"7 bpp", {7, 7, 0, 1, 1, 3, 1, 0, 1, 3}, kBpp},
      {"24 bpp", {24, 24, 0, 1, 255, 255, 255, 16, 8, 0}, kBpp},
      {"33 bpp", {33, 24, 0, 1, 255, 255, 255, 16, 8, 0}, kBpp},
      {"255 bpp colour map", {255, 8, 0, 0, 0, 0, 0, 0, 0, 0}, kBpp},
      {"depth above bpp", {16, 32, 0, 1, 31, 63, 31, 11, 5, 0}, ""},
      {"8 bpp of depth 24", {8, 24, 0, 1, 7, 7, 3, 0, 3, 6}, ""},
      {"maxima 0", {32, 24, 0, 1, 0, 0, 0, 16, 8, 0}, ""},
      {"red shift 32", {16, 16, 0, 1, 31, 63, 31, 32, 5, 0}, kFields},
      {"blue shift 255", {32, 24, 0, 1, 255, 255, 255, 16, 8, 255}, kFields},
      {"green shift 31", {32, 24, 0, 1, 255, 255, 255, 16, 31, 0}, ""},
      {"maxima 65535, overlapping fields", {32, 32, 1, 1, 65535, 65535, 65535, 0, 16, 31}, ""},
      {"maxima 65535 in 8 bpp", {8, 8, 0, 1, 65535, 65535, 65535, 0, 0, 0}, ""},
      {"big-endian 32 bpp", {32, 24, 1, 1, 255, 255, 255, 0, 8, 16}, ""},
      {"big-endian 16 bpp", {16, 15, 1, 1, 31, 31, 31, 10, 5, 0}, ""},
      {"big-endian 8 bpp", {8, 8, 1, 1, 7, 7, 3, 0, 3, 6}, ""},
      {"big-endian flag 255", {16, 16, 255, 255, 31, 63, 31, 11, 5, 0}, ""},
      {"16 bpp colour map", {16, 16, 0, 0, 0, 0, 0, 0, 0, 0}, "TransImageGetter: outPF has colour map but not 8bpp"},
      {"8 bpp big-endian colour map", {8, 8, 1, 0, 65535, 0, 0, 40, 40, 40}, ""},
  };
  struct Source {
    const char* name;
    rfb::PixelFormat pf;
    bool economic;
  };
  // The two 16 bpp sources differ only in the economic flag, so both ways of building the getter's
  // tables meet the same client formats.
  const std::vector<Source> sources = {
      {"32 bpp", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), false},
      {"16 bpp whole table", rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), false},
      {"16 bpp economic", rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), true},
      {"8 bpp colour map", rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0), false},
  };
  RampMap ramp;
  for (const Source& s : sources) {
    // 21 x 18 is no multiple of Hextile's 16 x 16 tile, which leaves tiles 5 wide and 2 high at
    // the edges.
    rfb::ManagedPixelBuffer frame(s.pf, 21, 18);
    if (!s.pf.trueColour) frame.setColourMap(&ramp, false);
    int stride = 0;
    uint8_t* p = frame.getPixelsRW(frame.getRect(), &stride);
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(21 * 18 * (s.pf.bpp / 8)); ++i) {
      // The fixed seed makes each run use the same pixels. Only the top four bits are kept, and
      // times 17 they give 16 byte values: 10 becomes 170.
      seed = seed * 1103515245u + 12345u;
      // Runs of equal bytes, so that RRE and Hextile find subrectangles.
      p[i] = uint8_t((seed >> 28) * 17);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + " to " + c.name);
      TranslatingServer server(&frame, s.economic);
      BlockIn in(SetPixelFormatMessage(c.pf));
      rfb::SMsgReaderV3 reader(&server, in.stream());
      // ASSERT rather than EXPECT, since after a mismatch the stored format may be unfit for the
      // sizes computed below.
      ASSERT_EQ(HostileThrown([&] { reader.readMsg(); }), c.thrown);
      if (*c.thrown) continue;

      const rfb::PixelFormat& clientPF = server.cp.pixelFormat;
      // Sized by the client's format, not the source's: 378 bytes at 8 bpp, 756 at 16 and 1512 at
      // 32.
      std::vector<uint8_t> expected(size_t(21 * 18 * (clientPF.bpp / 8)));
      server.tig.getImage(expected.data(), frame.getRect());
      for (const int encoding : {rfb::encodingRaw, rfb::encodingRRE, rfb::encodingHextile}) {
        SCOPED_TRACE(encoding);
        rdr::MemOutStream out;
        {
          // The inner scope destroys the writer before out is read back.
          rfb::SMsgWriterV3 writer(&server.cp, &out);
          writer.writeFramebufferUpdateStart(1);
          rfb::Rect actual;
          writer.writeRect(frame.getRect(), encoding, &server.tig, &actual);
          writer.writeFramebufferUpdateEnd();
        }
        // The viewer has to decode in the format the server stored, because the encoded pixels are
        // already translated to it.
        DrawingHandler viewer(clientPF, 21, 18);
        BlockIn wire(BytesOf(out));
        rfb::CMsgReaderV3 clientReader(&viewer, wire.stream());
        while (!wire.atEnd()) clientReader.readMsg();
        EXPECT_EQ(viewer.pixels(), expected);
      }
    }
  }
}

// A getter whose init refused the client's format has no table for it; a change of the
// source's colour map must not build one from the refused format.
TEST(HostileClient, RefusedFormatBuildsNoTableWhenTheSourceMapChanges) {
  // These go straight to init, without the check made when a connection stores a format, so init
  // itself has to refuse the 24 bpp one.
  const std::vector<rfb::PixelFormat> refused = {
      rfb::PixelFormat(24, 24, false, true, 255, 255, 255, 16, 8, 0),
      rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 40, 8, 0),
      rfb::PixelFormat(16, 16, false, false, 0, 0, 0, 0, 0, 0),
  };
  RampMap ramp;
  rfb::ManagedPixelBuffer frame(rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0), 4, 4);
  frame.setColourMap(&ramp, false);
  for (const rfb::PixelFormat& pf : refused) {
    SCOPED_TRACE(pf.bpp * 100 + pf.redShift);
    rfb::TransImageGetter tig;
    // A format it took before, then one it refuses.
    tig.init(&frame, rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0));
    EXPECT_NE(HostileThrown([&] { tig.init(&frame, pf); }), "");
    tig.setColourMapEntries(0, 0);
    uint32_t out[16];
    // The refused init must also have dropped the table of the accepted format before it;
    // otherwise this call would succeed with stale colours.
    EXPECT_EQ(HostileThrown([&] { tig.getImage(out, frame.getRect()); }), "TransImageGetter: not initialised yet");
  }
}

}  // namespace hostiletest
