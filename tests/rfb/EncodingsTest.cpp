/*
 * Checks the rectangle encoders byte by byte and the decoders against rectangles that reach too
 * far. Small pictures built pixel by pixel go through rfbfix::EncodeAndDecode, whose result holds
 * the wire bytes and both the decoded and the expected pixels; the tests then cut the encoding
 * number and the body out of the wire. In the other direction, hand-written bodies are decoded
 * into a larger frame to see what is thrown and whether anything around the rectangle changed. The
 * encoder registry is shared by the whole program, so the test that replaces an entry has to put
 * the real one back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rfb/Decoder.h"
#include "rfb/Encoder.h"
#include "rfb/PixelBuffer.h"
#include "rfb/TightEncoder.h"
#include "rfb/encodings.h"
#include "tests/rfb/RfbCodecHarness.h"

namespace enctest {

using rfbfix::Bytes;

// Pixels of this format go out low byte first, so 0x123456 appears as 56 34 12 00 in the expected
// bodies, while counts and coordinates are high byte first.
const rfb::PixelFormat kEnc888(32, 24, false, true, 255, 255, 255, 16, 8, 0);
// With one byte per pixel a colour value is its own wire byte, which keeps the expected bodies
// short.
const rfb::PixelFormat kEnc8(8, 8, false, true, 7, 7, 3, 0, 3, 6);

std::string EncThrown(const std::function<void()>& fn) {
  // An empty result means that nothing was thrown. Exceptions of other types are not caught and
  // fail the test through gtest.
  try {
    fn();
  } catch (const rdr::Exception& e) {
    return e.str();
  }
  return "";
}

// A buffer of w x h pixels of format pf taken from values, row by row.
std::unique_ptr<rfb::ManagedPixelBuffer> Picture(const rfb::PixelFormat& pf, int w, int h,
                                                 const std::vector<uint32_t>& values) {
  auto pb = std::make_unique<rfb::ManagedPixelBuffer>(pf, w, h);
  // Each pixel is filled as a 1 x 1 rectangle: with w = 16, value 17 lands at x = 1, y = 1. The
  // index is not checked, so values must hold at least w * h entries.
  for (int i = 0; i < w * h; ++i) pb->fillRect(rfb::Rect(i % w, i / w, i % w + 1, i / w + 1), values[size_t(i)]);
  return pb;
}

// The rectangle body: wire minus the 4-byte update header and the 12-byte rect header.
std::vector<uint8_t> Body(const rfbfix::CodecResult& r) { return std::vector<uint8_t>(r.wire.begin() + 16, r.wire.end()); }
int32_t WireEncoding(const rfbfix::CodecResult& r) {
  // The first rectangle's x, y, width and height fill bytes 4 to 11, so its encoding starts at 12.
  // Later rectangles are not looked at.
  return int32_t(uint32_t(r.wire[12]) << 24 | uint32_t(r.wire[13]) << 16 | uint32_t(r.wire[14]) << 8 | r.wire[15]);
}

TEST(Registry, NamesAndRegistration) {
  for (int n : {3, 6, 9, 10, 15, 17, -1, 256}) EXPECT_STREQ(rfb::encodingName(n), "[unknown encoding]") << n;
  EXPECT_STREQ(rfb::encodingName(5), "hextile");
  EXPECT_STREQ(rfb::encodingName(8), "Video");
  for (int n : {0, 2, 5}) {
    EXPECT_TRUE(rfb::Encoder::supported(n)) << n;
    EXPECT_TRUE(rfb::Decoder::supported(n)) << n;
  }
  EXPECT_FALSE(rfb::Encoder::supported(256));
  EXPECT_FALSE(rfb::Decoder::supported(-1));
  // An encoding that nobody registered gives a null pointer, not an exception.
  EXPECT_EQ(rfb::Encoder::createEncoder(3, nullptr), nullptr);
  EXPECT_EQ(EncThrown([] { rfb::Encoder::registerEncoder(256, nullptr); }),
            "Encoder::registerEncoder: encoding out of range");
  EXPECT_EQ(EncThrown([] { rfb::Encoder::registerEncoder(-1, nullptr); }),
            "Encoder::registerEncoder: encoding out of range");
  EXPECT_EQ(EncThrown([] { rfb::Decoder::registerDecoder(256, nullptr); }),
            "Decoder::registerDecoder: encoding out of range");
}

// Both factories make the same class, so numCodedRects returns the id to tell which of them the
// registry called: 7 for the first, 8 for the second.
class StandInTight : public rfb::Encoder {
 public:
  static rfb::Encoder* create(rfb::SMsgWriter*) { return new StandInTight(7); }
  static rfb::Encoder* createSecond(rfb::SMsgWriter*) { return new StandInTight(8); }
  explicit StandInTight(int id_) : id(id_) {}
  bool writeRect(const rfb::Rect&, rfb::ImageGetter*, rfb::Rect*) override { return false; }
  int numCodedRects(const rfb::Rect&) override { return id; }
  int id;
};

TEST(Registry, SecondRegistrationReplacesTheFirstAndSaysSo) {
  rfb::Encoder::registerEncoder(7, StandInTight::create);
  // Capturing starts after the first registration, since that one may itself replace an encoder
  // and print a line.
  testing::internal::CaptureStderr();
  rfb::Encoder::registerEncoder(7, StandInTight::createSecond);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Replacing existing encoder for encoding Tight (7)\n");
  std::unique_ptr<rfb::Encoder> e(rfb::Encoder::createEncoder(7, nullptr));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->numCodedRects(rfb::Rect()), 8);
  // The other tests of this program use the real one.
  testing::internal::CaptureStderr();
  rfb::Encoder::registerEncoder(7, rfb::vncEncodeTight::create);
  testing::internal::GetCapturedStderr();
}

TEST(RREEncoder, Choices) {
  {
    SCOPED_TRACE("one colour: count 0 and the background");
    auto pb = Picture(kEnc888, 6, 5, std::vector<uint32_t>(30, 0x123456));
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc888, rfb::encodingRRE);
    EXPECT_EQ(WireEncoding(r), rfb::encodingRRE);
    EXPECT_EQ(Body(r), (std::vector<uint8_t>{0, 0, 0, 0, 0x56, 0x34, 0x12, 0}));
  }
  {
    SCOPED_TRACE("4 x 4 of 8 bpp, every pixel different: Raw");
    std::vector<uint32_t> v(16);
    // The values reach 15 * 13 = 195, so they stay distinct in 8 bits. RRE would need 15
    // subrectangles of 9 bytes plus 5, or 140 bytes, against 16 as Raw.
    for (int i = 0; i < 16; ++i) v[size_t(i)] = uint32_t(i * 13);
    auto pb = Picture(kEnc8, 4, 4, v);
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc8, rfb::encodingRRE);
    EXPECT_EQ(WireEncoding(r), rfb::encodingRaw);
    EXPECT_EQ(Body(r).size(), 16u);
    EXPECT_EQ(r.decoded, r.expected);
  }
  {
    SCOPED_TRACE("five first colours: the background is one of the first four");
    // Colour 5 covers most of the rectangle but comes fifth.
    std::vector<uint32_t> v(64, 5);
    v[0] = 1, v[1] = 2, v[2] = 3, v[3] = 4;
    auto pb = Picture(kEnc8, 16, 4, v);
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc8, rfb::encodingRRE);
    // RRE still pays with the poorer background: 4 + 1 + 5 * 9 = 50 bytes against 64 as Raw.
    ASSERT_EQ(WireEncoding(r), rfb::encodingRRE);
    const std::vector<uint8_t> body = Body(r);
    EXPECT_EQ(body[4], 1);
    EXPECT_EQ(body[3], 5);  // 2, 3, 4, the block of 5 under them and the rest of row 0
    EXPECT_EQ(r.decoded, r.expected);
  }
  {
    SCOPED_TRACE("vertical bar: one subrectangle, not one per row");
    std::vector<uint32_t> v(8 * 8, 0);
    for (int y = 0; y < 8; ++y) v[size_t(y * 8 + 3)] = 7;
    auto pb = Picture(kEnc8, 8, 8, v);
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc8, rfb::encodingRRE);
    // One subrectangle, background 0, then colour 7 at x = 3, y = 0, 1 wide and 8 high.
    EXPECT_EQ(Body(r), Bytes().be(4, 1).be(1, 0).be(1, 7).be(2, 3).be(2, 0).be(2, 1).be(2, 8).v);
  }
}

TEST(HextileEncoder, TilesAndFlags) {
  {
    SCOPED_TRACE("17 x 17: four tiles in order");
    std::vector<uint32_t> v(17 * 17);
    // Multiplying by an odd number keeps the 289 values distinct within the 24 bits that the mask
    // leaves.
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i * 2654435761u) & 0xffffff;
    auto pb = Picture(kEnc888, 17, 17, v);
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc888, rfb::encodingHextile);
    // The pixels in the result do not show how they were drawn, so the same wire is decoded again
    // by a viewer that records each image rectangle in order.
    rfbfix::DrawingHandler viewer(kEnc888, 17, 17);
    rfbfix::BlockIn in(r.wire);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    while (!in.atEnd()) reader.readMsg();
    ASSERT_EQ(viewer.imageRects.size(), 4u);
    const std::vector<std::vector<int>> expected = {{0, 0, 16, 16}, {16, 0, 17, 16}, {0, 16, 16, 17}, {16, 16, 17, 17}};
    for (size_t i = 0; i < 4; ++i) {
      const rfb::Rect& t = viewer.imageRects[i];
      EXPECT_EQ((std::vector<int>{t.tl.x, t.tl.y, t.br.x, t.br.y}), expected[i]) << i;
    }
  }
  {
    SCOPED_TRACE("second tile of the same background omits it");
    auto pb = Picture(kEnc8, 32, 16, std::vector<uint32_t>(32 * 16, 0x2a));
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc8, rfb::encodingHextile);
    // The first tile has flag 2 and its background; the second has flag 0 alone, so 512 pixels
    // take three bytes.
    EXPECT_EQ(Body(r), (std::vector<uint8_t>{2, 0x2a, 0}));
  }
  {
    SCOPED_TRACE("two colours in equal numbers: the first pixel's is the background");
    std::vector<uint32_t> v(16, 0x11);
    for (size_t i = 8; i < 16; ++i) v[i] = 0x22;
    auto pb = Picture(kEnc8, 4, 4, v);
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc8, rfb::encodingHextile);
    // The flags announce a background, a foreground and subrectangles. Of the single one, 0x02 is
    // x = 0, y = 2, and 0x31 holds width - 1 = 3 and height - 1 = 1: the lower two rows.
    EXPECT_EQ(Body(r), (std::vector<uint8_t>{2 | 4 | 8, 0x11, 0x22, 1, 0x02, 0x31}));
  }
  {
    SCOPED_TRACE("32 bpp tile over 1,024 bytes goes raw; the next tile names its background again");
    std::vector<uint32_t> v(32 * 16, 0x00aabbcc);
    // The left tile keeps two background pixels and gets 254 different greys. As coloured
    // subrectangles of 4 + 2 bytes these would take 1524 bytes, more than the 1024 of the raw
    // tile.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (y * 16 + x >= 2) v[size_t(y * 32 + x)] = uint32_t(y * 16 + x) * 0x010101;
    auto pb = Picture(kEnc888, 32, 16, v);
    const auto r = rfbfix::EncodeAndDecode(*pb, kEnc888, rfb::encodingHextile);
    const std::vector<uint8_t> body = Body(r);
    ASSERT_EQ(body.size(), 1u + 1024 + 1 + 4);
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + 1025, body.end()), (std::vector<uint8_t>{2, 0xcc, 0xbb, 0xaa, 0}));
    EXPECT_EQ(r.decoded, r.expected);
  }
}

// A rectangle body sent by a peer at (4, 4), decoded into a 32 x 32 frame of 8 bpp;
// nothing outside the rectangle may change.
std::string DecodeThrown(int encoding, const rfb::PixelFormat& pf, int w, int h, const std::vector<uint8_t>& body) {
  rfbfix::DrawingHandler viewer(pf, 32, 32);
  viewer.fb.fillRect(viewer.fb.getRect(), 0xee);
  rfbfix::BlockIn in(Bytes().raw({0, 0}).be(2, 1).rect(4, 4, w, h, encoding).raw(body).v);
  rfb::CMsgReaderV3 reader(&viewer, in.stream());
  // This call takes the update header and the next one the rectangle, so only a failure in the
  // rectangle is returned as text.
  reader.readMsg();
  const std::string thrown = EncThrown([&] { reader.readMsg(); });
  const std::vector<uint8_t> after = viewer.pixels();
  const rfb::Rect inside(4, 4, 4 + w, 4 + h);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (!inside.contains(rfb::Point(x, y))) {
        EXPECT_EQ(after[size_t(y * 32 + x)], 0xee) << x << "," << y;
      }
  return thrown;
}

TEST(Decoders, RefuseSubrectanglesOutsideTheirRectangle) {
  struct Case {
    const char* name;
    int encoding, w, h;
    std::vector<uint8_t> body;
    const char* thrown;
  };
  // The accepted cases end exactly on the edge: 6 + 2 = 8 for RRE, and 1 + 3 = 4 by 1 + 2 = 3 for
  // Hextile. The refused Hextile ones reach 5 and 4, inside a full 16 x 16 tile but outside this 4
  // x 3 one.
  const std::vector<Case> cases = {
      {"RRE inside", 2, 8, 8, Bytes().be(4, 1).be(1, 1).be(1, 9).be(2, 6).be(2, 6).be(2, 2).be(2, 2).v, ""},
      {"RRE past the right edge", 2, 8, 8, Bytes().be(4, 1).be(1, 1).be(1, 9).be(2, 6).be(2, 0).be(2, 3).be(2, 1).v,
       "RRE: subrectangle outside its rectangle"},
      {"RRE past the bottom, far", 2, 8, 8,
       Bytes().be(4, 1).be(1, 1).be(1, 9).be(2, 0).be(2, 65535).be(2, 1).be(2, 65535).v,
       "RRE: subrectangle outside its rectangle"},
      {"RRE negative count", 2, 8, 8, Bytes().be(4, -1).be(1, 1).v, "RRE: negative subrectangle count"},
      {"Hextile inside a narrow tile", 5, 4, 3, {8 | 2 | 4, 1, 9, 1, 0x11, 0x21}, ""},
      {"Hextile past a narrow tile's right edge", 5, 4, 3, {8 | 2 | 4, 1, 9, 1, 0x30, 0x10},
       "Hextile: subrectangle outside its tile"},
      {"Hextile past a low tile's bottom", 5, 4, 3, {8 | 2 | 4, 1, 9, 1, 0x02, 0x01},
       "Hextile: subrectangle outside its tile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeThrown(c.encoding, kEnc8, c.w, c.h, c.body), c.thrown);
  }
}

}  // namespace enctest
