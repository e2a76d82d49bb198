#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/ZRLE.h"
#include "rfb/ZRLEEncoder.h"
#include "rfb/encodings.h"
#include "tests/rfb/RfbCodecHarness.h"

namespace zrletest {

const rfb::PixelFormat kZ888(32, 24, false, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kZ888be(32, 24, true, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kZHigh(32, 24, false, true, 255, 255, 255, 24, 16, 8);
const rfb::PixelFormat kZHighBe(32, 24, true, true, 255, 255, 255, 24, 16, 8);
const rfb::PixelFormat kZ10bit(32, 30, false, true, 1023, 1023, 1023, 0, 10, 20);
const rfb::PixelFormat kZ8(8, 8, false, true, 7, 7, 3, 0, 3, 6);

std::unique_ptr<rfb::ManagedPixelBuffer> ZPicture(const rfb::PixelFormat& pf, int w, int h,
                                                  const std::function<uint32_t(int, int)>& pixel) {
  // Values are pixel values of pf; the buffer takes them as native values of its bytes.
  const uint32_t colours = uint32_t(pf.redMax) << pf.redShift | uint32_t(pf.greenMax) << pf.greenShift |
                           uint32_t(pf.blueMax) << pf.blueShift;
  auto pb = std::make_unique<rfb::ManagedPixelBuffer>(pf, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t v = pixel(x, y) & colours;
      if (pf.bigEndian && pf.bpp == 32) v = __builtin_bswap32(v);
      if (pf.bigEndian && pf.bpp == 16) v = __builtin_bswap16(uint16_t(v));
      pb->fillRect(rfb::Rect(x, y, x + 1, y + 1), v);
    }
  }
  return pb;
}

// The inflated tile bytes of the first rectangle: the wire after the update and rect
// headers is a u32 length and that much zlib data.
std::vector<uint8_t> InflatedTiles(const std::vector<uint8_t>& wire) {
  const size_t len = size_t(wire[16]) << 24 | size_t(wire[17]) << 16 | size_t(wire[18]) << 8 | wire[19];
  EXPECT_EQ(wire.size(), 20 + len);
  z_stream zs{};
  EXPECT_EQ(inflateInit(&zs), Z_OK);
  std::vector<uint8_t> out(1 << 20);
  zs.next_in = const_cast<uint8_t*>(wire.data() + 20);
  zs.avail_in = uInt(len);
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  const int rc = inflate(&zs, Z_SYNC_FLUSH);
  EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END);
  out.resize(out.size() - zs.avail_out);
  inflateEnd(&zs);
  return out;
}

TEST(ZrleCPixel, TheThreeCases) {
  struct Case {
    const char* name;
    rfb::PixelFormat pf;
    int size, offset;
  } cases[] = {
      {"LE 16/8/0: first three bytes", kZ888, 3, 0},
      {"BE 16/8/0: last three bytes", kZ888be, 3, 1},
      {"LE 24/16/8: last three bytes", kZHigh, 3, 1},
      {"BE 24/16/8: first three bytes", kZHighBe, 3, 0},
      {"LE 0/10/20, maxima 1023: whole pixel", kZ10bit, 4, 0},
      {"16 bpp: the pixel", rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), 2, 0},
      {"8 bpp: the pixel", kZ8, 1, 0},
      {"shift past 31 from a client: whole pixel", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 200, 8, 0), 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rfb::ZrleCPixel cpx = rfb::zrleCPixelOf(c.pf);
    EXPECT_EQ(cpx.size, c.size);
    EXPECT_EQ(cpx.offset, c.offset);
  }
}

TEST(ZrleEncoder, TileChoicesOnTheWire) {
  struct Case {
    const char* name;
    rfb::PixelFormat pf;
    int w, h;
    std::function<uint32_t(int, int)> pixel;
    std::vector<uint8_t> head;  // the first inflated bytes
    size_t length;              // all inflated bytes
  };
  // 256 pixels of one colour, then runs of 16 over two more colours: palette RLE.
  auto paletteRuns = [](int x, int y) -> uint32_t {
    const int i = y * 64 + x;
    return i < 256 ? 0x112233 : ((i / 16) % 2 ? 0x445566 : 0x778899);
  };
  // 256 pixels of one colour, then pairs of 1,920 different colours: plain RLE.
  auto plainRuns = [](int x, int y) -> uint32_t {
    const int i = y * 64 + x;
    return i < 256 ? 0x112233 : uint32_t(0x010000 + i / 2);
  };
  const std::vector<Case> cases = {
      {"one colour: type 1 and one CPIXEL", kZ888, 64, 64, [](int, int) { return 0xA1B2C3u; }, {1, 0xC3, 0xB2, 0xA1}, 4},
      {"one colour, BE: the last three bytes", kZ888be, 64, 64, [](int, int) { return 0xA1B2C3u; }, {1, 0xA1, 0xB2, 0xC3}, 4},
      {"one colour, 24/16/8 LE: the last three bytes", kZHigh, 64, 64, [](int, int) { return 0xA1B2C300u; },
       {1, 0xC3, 0xB2, 0xA1}, 4},
      {"one colour, 10-bit maxima: four bytes", kZ10bit, 64, 64, [](int, int) { return 0x3FF003FFu; },
       {1, 0xFF, 0x03, 0xF0, 0x3F}, 5},
      // Estimates raw 4,096, plain RLE 8,192, palette RLE 4,098, packed 514: packed,
      // one bit a pixel, rows of 8 bytes.
      {"alternating two colours, 8 bpp: packed", kZ8, 64, 64, [](int x, int y) { return uint32_t((x + y) % 2 ? 7 : 56); },
       {2, 56, 7, 0x55, 0x55}, 1 + 2 + 512},
      {"run of 256 with a palette: index|128, 255, 0", kZ888, 64, 64, paletteRuns,
       {128 | 3, 0x33, 0x22, 0x11, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 128, 255, 0, 129, 15, 130, 15}, 0},
      {"run of 256 without a palette: CPIXEL, 255, 0", kZ888, 64, 64, plainRuns,
       {128, 0x33, 0x22, 0x11, 255, 0, 0x80, 0x00, 0x01, 1}, 1 + 5 + 1920 * 4},
      // 2,048 runs of two over 200 colours: plain RLE (2 x 2,048) ties raw (4,096), and
      // a tie keeps raw.
      {"runs of two, 8 bpp: a tie keeps raw", kZ8, 64, 64, [](int x, int y) { return uint32_t(((y * 64 + x) / 2) % 200); },
       {0, 0, 0, 1, 1}, 1 + 4096},
      {"a tile of noise is raw", kZ8, 16, 16, [](int x, int y) { return uint32_t((x * 37 + y * 101 + x * y) & 255); },
       {0}, 1 + 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pb = ZPicture(c.pf, c.w, c.h, c.pixel);
    const rfbfix::CodecResult r = rfbfix::EncodeAndDecode(*pb, c.pf, rfb::encodingZRLE);
    ASSERT_EQ(r.decoded, r.expected);
    const std::vector<uint8_t> tiles = InflatedTiles(r.wire);
    ASSERT_GE(tiles.size(), c.head.size());
    EXPECT_EQ(std::vector<uint8_t>(tiles.begin(), tiles.begin() + long(c.head.size())), c.head);
    if (c.length) {
      EXPECT_EQ(tiles.size(), c.length);
    }
  }
}

TEST(ZrleEncoder, LargeRectangleIsCutAfterARowOfTiles) {
  // 2,000 x 4,000 of noise at 32 bpp: every row of tiles takes about 384,000 bytes, so
  // the tenth row would pass 4,195,328.
  const int w = 2000, h = 4000;
  rfb::ManagedPixelBuffer pb(kZ888, w, h);
  {
    int stride = 0;
    auto* p = reinterpret_cast<uint32_t*>(pb.getPixelsRW(pb.getRect(), &stride));
    std::mt19937 rng(7);
    for (int i = 0; i < w * h; ++i) p[i] = rng() & 0xFFFFFF;
  }
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.width = w;
  cp.height = h;
  cp.setPF(kZ888);
  rfb::Rect actual;
  bool whole = true;
  {
    rfb::SMsgWriterV3 writer(&cp, &out);
    rfb::TransImageGetter tig(false);
    tig.init(&pb, kZ888, &writer);
    writer.writeFramebufferUpdateStart(1);
    whole = writer.writeRect(pb.getRect(), rfb::encodingZRLE, &tig, &actual);
    writer.writeFramebufferUpdateEnd();
  }
  EXPECT_FALSE(whole);
  EXPECT_TRUE(actual.equals(rfb::Rect(0, 0, w, 640))) << actual.br.y;
  const std::vector<uint8_t> wire = rfbfix::BytesOf(out);
  // The rect header announces actual, and the body stays within the limit.
  EXPECT_EQ((wire[10] << 8) | wire[11], 640);
  const size_t len = size_t(wire[16]) << 24 | size_t(wire[17]) << 16 | size_t(wire[18]) << 8 | wire[19];
  EXPECT_LE(len, rfb::zrleMaxLen);

  rfbfix::DrawingHandler viewer(kZ888, w, h);
  rfbfix::BlockIn in(wire);
  rfb::CMsgReaderV3 reader(&viewer, in.stream());
  while (!in.atEnd()) reader.readMsg();
  int stride = 0;
  const uint8_t* sent = pb.getPixelsR(actual, &stride);
  const std::vector<uint8_t> decoded = viewer.pixels();
  EXPECT_TRUE(std::equal(sent, sent + size_t(w) * 640 * 4, decoded.begin()));
}

TEST(ZrleEncoder, TooWideForOneRowThrows) {
  // 65,535 pixels wide at 32 bpp with 4-byte CPIXELs: one row's worst case is 16.7 MB.
  rfb::ManagedPixelBuffer pb(kZ10bit, 65535, 1);
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.width = 65535;
  cp.height = 1;
  cp.setPF(kZ10bit);
  rfb::SMsgWriterV3 writer(&cp, &out);
  rfb::TransImageGetter tig(false);
  tig.init(&pb, kZ10bit, &writer);
  std::string what;
  try {
    rfb::Rect actual;
    writer.writeRect(pb.getRect(), rfb::encodingZRLE, &tig, &actual);
  } catch (const rdr::Exception& e) {
    what = e.str();
  }
  EXPECT_EQ(what, "ZRLE: not enough space for first line?");
}

TEST(ZrleEncoder, LevelIsReadWhenTheEncoderIsMade) {
  auto pb = ZPicture(kZ888, 128, 128, [](int x, int y) { return uint32_t((x / 4) * 0x010203 + (y / 8) * 0x030201); });
  auto bodyLength = [&](rfb::SMsgWriterV3& writer, rdr::MemOutStream& out, rfb::TransImageGetter& tig) {
    const size_t before = out.length();
    rfb::Rect actual;
    writer.writeRect(pb->getRect(), rfb::encodingZRLE, &tig, &actual);
    return out.length() - before;
  };
  rfb::ConnectionParams cp;
  cp.width = 128;
  cp.height = 128;
  cp.setPF(kZ888);
  rdr::MemOutStream out1, out2;
  rfb::SMsgWriterV3 early(&cp, &out1);
  rfb::TransImageGetter tig1(false);
  tig1.init(pb.get(), kZ888, &early);
  bodyLength(early, out1, tig1);  // makes the encoder at level 9

  ASSERT_TRUE(rfb::ZRLEEncoder::zlibLevel.setParam(0));
  const size_t earlySize = bodyLength(early, out1, tig1);
  rfb::SMsgWriterV3 late(&cp, &out2);
  rfb::TransImageGetter tig2(false);
  tig2.init(pb.get(), kZ888, &late);
  const size_t lateSize = bodyLength(late, out2, tig2);
  ASSERT_TRUE(rfb::ZRLEEncoder::zlibLevel.setParam(9));
  // Level 0 stores the tile bytes; level 9 squeezes this picture well below that.
  EXPECT_LT(earlySize * 4, lateSize);
}

TEST(ZrleRoundTrip, ManyTilesInEveryCPixelForm) {
  std::mt19937 rng(3);
  for (const rfb::PixelFormat& pf : {kZ888, kZ888be, kZHigh, kZHighBe, kZ10bit, kZ8}) {
    // 150 x 70: a row of three tiles over a row of narrower and lower ones; noise,
    // text-like strokes and gradients side by side.
    auto pb = ZPicture(pf, 150, 70, [&](int x, int y) -> uint32_t {
      if (x < 50) return rng();
      if (x < 100) return (x % 7 == 2 || y % 11 == 4) ? 0x10203040u : 0xF0E0D0C0u;
      return uint32_t(x * 3 + y * 5) * 0x01010101u;
    });
    rfb::PixelFormat server = pf;
    SCOPED_TRACE(pf.bpp);
    const rfbfix::CodecResult r = rfbfix::EncodeAndDecode(*pb, server, rfb::encodingZRLE);
    EXPECT_EQ(r.decoded, r.expected);
  }
}

// A ZRLE rectangle of w x h at 8 bpp whose tile bytes are compressed here.
std::vector<uint8_t> ZrleUpdate(int w, int h, const std::vector<uint8_t>& tiles, long lengthDelta = 0) {
  uLongf zlen = compressBound(uLong(tiles.size()));
  std::vector<uint8_t> z(zlen);
  compress2(z.data(), &zlen, tiles.data(), uLong(tiles.size()), 9);
  z.resize(zlen);
  rfbfix::Bytes b;
  b.raw({0, 0}).be(2, 1).rect(0, 0, w, h, rfb::encodingZRLE).be(4, long(z.size()) + lengthDelta).raw(z);
  return b.v;
}

TEST(ZrleDecoder, MalformedTilesAreBadData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> update;
    std::string error;
  };
  const std::string runTooLong = "ZRLE: run longer than its tile";
  const std::string beyondPalette = "ZRLE: palette index beyond the palette";
  const std::string ends = "ZRLE: data ends inside the rectangle";
  const std::vector<Case> cases = {
      {"a plain run of exactly the tile", ZrleUpdate(4, 4, {128, 9, 15}), ""},
      {"a plain run one past the tile", ZrleUpdate(4, 4, {128, 9, 16}), runTooLong},
      {"a second run past the tile", ZrleUpdate(4, 4, {128, 9, 9, 5, 6}), runTooLong},
      {"a long run code past a small tile", ZrleUpdate(4, 4, {128, 9, 255, 255, 255, 0}), runTooLong},
      {"a palette run past the tile", ZrleUpdate(4, 4, {130, 1, 2, 128, 16}), runTooLong},
      {"a palette run index beyond the palette", ZrleUpdate(4, 4, {130, 1, 2, 128 | 2, 15}), beyondPalette},
      {"a palette single index beyond the palette", ZrleUpdate(4, 4, {130, 1, 2, 0, 5}), beyondPalette},
      {"a packed index beyond a palette of 3", ZrleUpdate(4, 1, {3, 1, 2, 3, 0x1B}), beyondPalette},
      {"a packed index inside a palette of 3", ZrleUpdate(4, 1, {3, 1, 2, 3, 0x18}), ""},
      {"an 8-bit packed index beyond a palette of 17",
       ZrleUpdate(2, 1, {17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 17}), beyondPalette},
      {"a tile cut short", ZrleUpdate(4, 4, {0, 1, 2, 3}), ends},
      {"a length past the compressed data", ZrleUpdate(4, 4, {1, 9}, 1), "end of stream"},
      {"a length far beyond the rectangle", ZrleUpdate(4, 4, {1, 9}, 1 << 24),
       "ZRLE: body longer than its rectangle allows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rfbfix::DrawingHandler viewer(kZ8, 4, 4);
    rfbfix::BlockIn in(c.update);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    std::string what;
    try {
      while (!in.atEnd()) reader.readMsg();
    } catch (const rdr::BadDataException& e) {
      what = e.str();
    } catch (const rdr::EndOfStream&) {
      what = "end of stream";
    }
    EXPECT_EQ(what, c.error);
  }
}

}  // namespace zrletest
