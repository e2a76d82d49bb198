/*
 * Checks TransImageGetter, which turns pixels of a source buffer into a client's format. The tests
 * call init with a buffer and a client format, then translate single pixels through TranslateOne
 * or rectangles through getImage, and use tableSize to see which kind of lookup table was built.
 * For colour-map clients a writer over a memory stream captures the colour entries sent. init has
 * to succeed before getImage may be used.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rfb/ColourCube.h"
#include "rfb/ConnectionParams.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "tests/rfb/RfbMessageFixtures.h"

namespace transtest {

const rfb::PixelFormat kTrans888(32, 24, false, true, 255, 255, 255, 16, 8, 0);
// Differs from the format above only in byte order, so a test using both isolates the byte swap.
const rfb::PixelFormat kTrans888Be(32, 24, true, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kTrans565(16, 16, false, true, 31, 63, 31, 11, 5, 0);
const rfb::PixelFormat kTrans565Be(16, 16, true, true, 31, 63, 31, 11, 5, 0);
const rfb::PixelFormat kTransCmap(8, 8, false, false, 0, 0, 0, 0, 0, 0);

// Returns an empty string when nothing was thrown, so one comparison covers success and failure.
// Exceptions other than rdr::Exception pass through.
std::string TransThrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const rdr::Exception& e) {
    return e.str();
  }
  return "";
}

// In and Out must be as wide as the source and client pixels. Nothing checks this, and a type that
// is too narrow would have translatePixels reach past the variable.
template <class Out, class In>
Out TranslateOne(rfb::TransImageGetter& tig, In in) {
  Out out{};
  tig.translatePixels(&in, &out, 1);
  return out;
}

TEST(TransImageGetter, IdenticalFormatsCopyRows) {
  rfb::ManagedPixelBuffer pb(kTrans888, 5, 4);
  int stride = 0;
  uint8_t* p = pb.getPixelsRW(pb.getRect(), &stride);
  for (int i = 0; i < 5 * 4 * 4; ++i) p[i] = uint8_t(i * 7);
  rfb::TransImageGetter tig;
  tig.init(&pb, kTrans888);
  EXPECT_EQ(tig.tableSize(), 0u);
  std::vector<uint8_t> out(3 * 2 * 4);
  // The rectangle is 3 x 2, and its rows arrive packed at 12 bytes while source rows are 20 bytes
  // apart. The first output row starts at source byte (1 * 5 + 1) * 4 = 24.
  tig.getImage(out.data(), rfb::Rect(1, 1, 4, 3));
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(std::memcmp(out.data() + y * 12, p + ((1 + y) * 5 + 1) * 4, 12), 0) << y;
}

TEST(TransImageGetter, TableChoiceAndEntries) {
  rfb::ManagedPixelBuffer pb(kTrans565, 2, 2);
  rfb::TransImageGetter whole(false);
  whole.init(&pb, kTrans888);
  // One entry for each possible 16-bit pixel, four bytes each. The economic getter below keeps one
  // small table per channel instead: 32 + 64 + 32 = 128 entries.
  EXPECT_EQ(whole.tableSize(), 65536u * 4);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((TranslateOne<uint32_t, uint16_t>(whole, 0xffff)), 0x00ffffffu);

  rfb::TransImageGetter economic(true);
  economic.init(&pb, kTrans888);
  EXPECT_EQ(economic.tableSize(), (32u + 64u + 32u) * 4);
  EXPECT_EQ((TranslateOne<uint32_t, uint16_t>(economic, 0xf800)), 255u << 16);
  EXPECT_EQ((TranslateOne<uint32_t, uint16_t>(economic, 0x07e0)), 255u << 8);
  // 16 of 31 scales to (15 + 255 * 16) / 31 = 132.
  EXPECT_EQ((TranslateOne<uint32_t, uint16_t>(economic, uint16_t(16))), 132u);

  // A big-endian client gets byte-reversed entries.
  for (bool eco : {false, true}) {
    rfb::TransImageGetter be(eco);
    be.init(&pb, kTrans888Be);
    const uint32_t red = TranslateOne<uint32_t, uint16_t>(be, 0xf800);
    uint8_t bytes[4];
    // Copied out to check the order in memory: big-endian red is 00 FF 00 00.
    std::memcpy(bytes, &red, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0, 0xff, 0, 0})) << eco;
  }
  rfb::ManagedPixelBuffer pb32(kTrans888, 2, 2);
  rfb::TransImageGetter to565be;
  to565be.init(&pb32, kTrans565Be);
  // A 32-bpp source gets per-channel tables even though the economic option was not asked for; a
  // table over all pixel values would need 2^32 entries.
  EXPECT_EQ(to565be.tableSize(), (256u * 3) * 2);
  EXPECT_EQ((TranslateOne<uint16_t, uint32_t>(to565be, 0x00ff0000)), 0x00f8);
}

TEST(TransImageGetter, RefusesWhatItCannotTranslate) {
  struct Case {
    const char* name;
    rfb::PixelFormat in, out;
    const char* thrown;
  };
  const rfb::PixelFormat bpp24(24, 24, false, true, 255, 255, 255, 16, 8, 0);
  // An empty message means init must succeed. Big-endian to the same big-endian format passes,
  // while the same source with another client format is refused.
  const std::vector<Case> cases = {
      {"big-endian source", kTrans565Be, kTrans888, "Internal error: inPF is not native endian"},
      {"big-endian source, same format", kTrans565Be, kTrans565Be, ""},
      {"24 bpp client", kTrans888, bpp24, "TransImageGetter: bpp out not 8, 16 or 32"},
      {"24 bpp source", bpp24, kTrans888, "TransImageGetter: bpp in not 8, 16 or 32"},
      {"16 bpp colour-map client", kTrans888, rfb::PixelFormat(16, 16, false, false, 0, 0, 0, 0, 0, 0),
       "TransImageGetter: outPF has colour map but not 8bpp"},
      {"16 bpp colour-map source", rfb::PixelFormat(16, 16, false, false, 0, 0, 0, 0, 0, 0), kTrans888,
       "TransImageGetter: inPF has colourMap but not 8bpp"},
      {"client shift past the pixel", kTrans888, rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 40, 8, 0),
       "TransImageGetter: unusable pixel format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 24-bpp source is allocated at 32 bpp and relabelled afterwards. The qualified call runs
    // the base class's setPF directly, without virtual dispatch.
    rfb::ManagedPixelBuffer pb(c.in.bpp == 24 ? kTrans888 : c.in, 2, 2);
    if (c.in.bpp == 24) pb.rfb::PixelBuffer::setPF(c.in);
    rfb::TransImageGetter tig;
    EXPECT_EQ(TransThrown([&] { tig.init(&pb, c.out); }), c.thrown);
    if (*c.thrown) {
      uint32_t out[4];
      // A refused init must leave the getter unusable, not half set up with a table for the wrong
      // format.
      EXPECT_EQ(TransThrown([&] { tig.getImage(out, rfb::Rect(0, 0, 2, 2)); }),
                "TransImageGetter: not initialised yet");
    }
  }
}

TEST(TransImageGetter, ColourMapClientGetsTheDefaultCube) {
  rfb::ManagedPixelBuffer pb(kTrans888, 2, 1);
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.setPF(kTransCmap);
  rfb::SMsgWriterV3 writer(&cp, &out);
  for (bool eco : {false, true}) {
    // The writer appends to one stream, so the first round's message has to go before the second
    // is measured.
    out.clear();
    rfb::TransImageGetter tig(eco);
    tig.init(&pb, kTransCmap, &writer);
    const std::vector<uint8_t> sent = rfbfix::BytesOf(out);
    // Six header bytes, then three 16-bit channels for each of the 6 * 6 * 6 = 216 colours.
    ASSERT_EQ(sent.size(), 6u + 216 * 6);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 6), (std::vector<uint8_t>{1, 0, 0, 0, 0, 216}));
    // White is the last entry, pure blue the sixth.
    EXPECT_EQ((TranslateOne<uint8_t, uint32_t>(tig, 0x00ffffff)), 215);
    EXPECT_EQ((TranslateOne<uint8_t, uint32_t>(tig, 0x000000ff)), 5);
    // The index is red * 36 + green * 6 + blue in steps of 0x33: one step of red gives 36, and
    // white gives 5 * 36 + 5 * 6 + 5 = 215.
    EXPECT_EQ((TranslateOne<uint8_t, uint32_t>(tig, 0x00330000)), 36);
  }
  rfb::ColourCube cube(6, 6, 6);
  int r = -1, g = -1, b = -1;
  cube.lookup(215, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({65535, 65535, 65535}));
  cube.lookup(1, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 13107}));
  // 216 is one past the last entry. The lookup leaves its outputs alone, so the values of entry 1
  // are still there.
  cube.lookup(216, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 13107}));
}

// A colour map of 256 grey levels plus red at 255.
class GreyMap : public rfb::ColourMap {
 public:
  // Multiplying by 257 widens 8 bits to 16: 255 becomes 65535 and 128 becomes 0x8080, whose high
  // byte is 128 again.
  void lookup(int i, int* r, int* g, int* b) override {
    *r = i * 257;
    *g = i == 255 ? 0 : i * 257;
    *b = i == 255 ? 0 : i * 257;
  }
};

TEST(TransImageGetter, ColourMapSources) {
  GreyMap map;
  rfb::ManagedPixelBuffer pb(kTransCmap, 2, 1);
  pb.setColourMap(&map, false);
  rfb::TransImageGetter toTrue;
  toTrue.init(&pb, kTrans888);
  EXPECT_EQ((TranslateOne<uint32_t, uint8_t>(toTrue, 255)), 0x00ff0000u);
  EXPECT_EQ((TranslateOne<uint32_t, uint8_t>(toTrue, 128)), 0x00808080u);

  rfb::ColourCube cube(6, 6, 6);
  rfb::TransImageGetter toCube;
  toCube.init(&pb, kTransCmap, nullptr, &cube);
  // Entry 255 is pure red, the fifth step of the cube's red axis: 5 * 36 = 180.
  EXPECT_EQ((TranslateOne<uint8_t, uint8_t>(toCube, 255)), 180);
  EXPECT_EQ((TranslateOne<uint8_t, uint8_t>(toCube, 0)), 0);

  // Without a cube the source's map goes to the client and pixels pass unchanged.
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.setPF(kTransCmap);
  rfb::SMsgWriterV3 writer(&cp, &out);
  rfb::TransImageGetter direct;
  direct.init(&pb, kTransCmap, &writer);
  EXPECT_EQ(out.length(), 6u + 256 * 6);
  EXPECT_EQ((TranslateOne<uint8_t, uint8_t>(direct, 77)), 77);
}

// Every entry one colour, changeable.
class PlainMap : public rfb::ColourMap {
 public:
  void lookup(int, int* r, int* g, int* b) override { *r = red, *g = 0, *b = 0; }
  int red = 0;
};

TEST(TransImageGetter, ChangedSourceMapRebuildsTheTable) {
  PlainMap map;
  rfb::ManagedPixelBuffer pb(kTransCmap, 2, 1);
  pb.setColourMap(&map, false);
  rfb::TransImageGetter toTrue;
  toTrue.init(&pb, kTrans888);
  EXPECT_EQ((TranslateOne<uint32_t, uint8_t>(toTrue, 9)), 0u);
  map.red = 65535;
  // The new red reaches the table only through this call. Entry 9 changes although the range given
  // is empty, so the whole table is rebuilt.
  toTrue.setColourMapEntries(0, 0);
  EXPECT_EQ((TranslateOne<uint32_t, uint8_t>(toTrue, 9)), 0x00ff0000u);

  // A colour-map client without a cube is sent the changed entries.
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.setPF(kTransCmap);
  rfb::SMsgWriterV3 writer(&cp, &out);
  rfb::TransImageGetter direct;
  direct.init(&pb, kTransCmap, &writer);
  // Drops the full map sent by init, leaving only the update to compare: first entry 10, two
  // entries, then six bytes for each.
  out.clear();
  direct.setColourMapEntries(10, 2, &writer);
  EXPECT_EQ(rfbfix::BytesOf(out), (std::vector<uint8_t>{1, 0, 0, 10, 0, 2, 0xff, 0xff, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0}));
}

TEST(TransImageGetter, OffsetMovesTheSource) {
  rfb::ManagedPixelBuffer pb(kTrans888, 4, 4);
  // The value holds the row in its high hex digit and the column in the low one, so a wrong
  // position can be read off the result.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pb.fillRect(rfb::Rect(x, y, x + 1, y + 1), uint32_t(y * 16 + x));
  rfb::TransImageGetter tig;
  tig.init(&pb, kTrans888);
  tig.offset = rfb::Point(10, 20);
  uint32_t out[2];
  // The offset is subtracted from the request: (11, 22) less (10, 20) is column 1, row 2, whose
  // value is 2 * 16 + 1 = 0x21.
  tig.getImage(out, rfb::Rect(11, 22, 13, 23));
  EXPECT_EQ(out[0], 0x21u);
  EXPECT_EQ(out[1], 0x22u);
  // Without an offset this rectangle would be valid; here it falls at (-10, -20), outside the
  // buffer, and must be refused.
  EXPECT_NE(TransThrown([&] { tig.getImage(out, rfb::Rect(0, 0, 2, 1)); }), "");
}

}  // namespace transtest
