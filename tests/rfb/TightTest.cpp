/*
 * Checks the Tight codec from both ends, over in-memory streams. The encoder tests draw a picture
 * with TPicture, send it through EncodeAndDecode, split the wire bytes with TightRects to see
 * which sub-encoding was picked, then compare the decoded pixels with the expected ones. The
 * decoder tests go the other way: TightHeader, Compact and Zlib build a message by hand, and
 * RunTight feeds it to a reader and returns pixels, error text and draw calls. Exact comparison is
 * used for lossless rectangles and TPsnr for JPEG ones.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rfb/Encoder.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/Tight.h"
#include "rfb/TightJpeg.h"
#include "rfb/encodings.h"
#include "tests/rfb/RfbCodecHarness.h"

namespace tighttest {

// Red, green and blue take the low three bytes; the top byte holds no colour, which is why
// comparisons at this format go through ColourBytes or TPsnr.
const rfb::PixelFormat kT888(32, 24, false, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kT565(16, 16, false, true, 31, 63, 31, 11, 5, 0);
const rfb::PixelFormat kT8(8, 8, false, true, 7, 7, 3, 0, 3, 6);

// w x h of pf, from 0xRRGGBB colours turned into pf.
std::unique_ptr<rfb::ManagedPixelBuffer> TPicture(const rfb::PixelFormat& pf, int w, int h,
                                                  const std::function<uint32_t(int, int)>& rgb) {
  auto pb = std::make_unique<rfb::ManagedPixelBuffer>(pf, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Called once per pixel, row by row. Generators that draw from a random engine depend on
      // this: a second call would give another colour.
      const uint32_t c = rgb(x, y);
      const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      // Integer division rounds down, so 255 reaches the channel maximum and 0xC0 at a maximum of
      // 31 becomes 192 * 31 / 255 = 23.
      const uint32_t v = (r * uint32_t(pf.redMax) / 255) << pf.redShift |
                         (g * uint32_t(pf.greenMax) / 255) << pf.greenShift |
                         (b * uint32_t(pf.blueMax) / 255) << pf.blueShift;
      // Drawing 1 x 1 rectangles leaves the pixel width to the buffer, so one loop serves 8, 16
      // and 32 bpp.
      pb->fillRect(rfb::Rect(x, y, x + 1, y + 1), v);
    }
  }
  return pb;
}

struct TightRect {
  rfb::Rect r;
  int ctl;
  // Starts with the control byte itself, so body[0] equals ctl and the filter byte, if there is
  // one, is body[1].
  std::vector<uint8_t> body;
};

// Reads a length of one to three bytes, low seven bits first, and moves pos past it. C8 01 gives
// 0x48 + (1 << 7) = 72 + 128 = 200. Running off the end makes at() throw.
size_t ReadCompact(const std::vector<uint8_t>& w, size_t* pos) {
  int b = w.at((*pos)++);
  size_t len = size_t(b & 0x7F);
  if (b & 0x80) {
    b = w.at((*pos)++);
    len |= size_t(b & 0x7F) << 7;
    // The third byte has no continuation flag, so all eight of its bits count and the largest
    // length is 22 bits, 4,194,303.
    if (b & 0x80) len |= size_t(w.at((*pos)++)) << 14;
  }
  return len;
}

// Walks an update of Tight rectangles as a viewer would and checks that every body
// ends where the next header starts.
std::vector<TightRect> TightRects(const std::vector<uint8_t>& w, const rfb::PixelFormat& pf) {
  const bool mode24 = rfb::tightIs24BitMode(pf);
  // Bytes per pixel in fills and palettes: 32-bpp pixels shrink to three bytes in 24-bit mode.
  const size_t tpixel = mode24 ? 3 : size_t(pf.bpp / 8);
  const int copyBits = mode24 ? 24 : pf.bpp;
  std::vector<TightRect> rects;
  // Skips the message type, a padding byte and the two-byte rectangle count, which is read from
  // offset 2 below.
  size_t pos = 4;
  const int count = (w.at(2) << 8) | w.at(3);
  for (int i = 0; i < count; ++i) {
    auto u16 = [&](size_t at) { return (w.at(at) << 8) | w.at(at + 1); };
    TightRect t;
    t.r.setXYWH(u16(pos), u16(pos + 2), u16(pos + 4), u16(pos + 6));
    // Pseudo-encodings are negative, so the four bytes are joined unsigned and then reinterpreted
    // as signed.
    const int32_t enc = int32_t(uint32_t(u16(pos + 8)) << 16 | uint32_t(u16(pos + 10)));
    pos += 12;
    // The marker ends the update whatever the count said. pos is already past its 12-byte header,
    // so the size check after the loop still holds.
    if (enc == rfb::pseudoEncodingLastRect) break;
    EXPECT_EQ(enc, rfb::encodingTight);
    const size_t start = pos;
    t.ctl = w.at(pos++);
    // Only the high four bits select the layout; the low four do not change how many bytes follow.
    const int code = t.ctl >> 4;
    if (code == rfb::tightFill) {
      pos += tpixel;
    } else if (code == rfb::tightJpeg) {
      // ReadCompact first moves pos past the length, then the length is added. That needs the
      // right-hand side evaluated before pos is read, as C++17 orders it; the same holds for the
      // zlib case below.
      pos += ReadCompact(w, &pos);
    } else {
      int bits = copyBits;
      // This bit announces an explicit filter byte. Without it, and with a filter other than the
      // palette, pixels keep their full size in copyBits.
      if (code & 4) {
        const int filter = w.at(pos++);
        if (filter == rfb::tightFilterPalette) {
          // The stream holds the number of colours minus one, so a byte of 1 means two colours.
          const int n = w.at(pos++) + 1;
          pos += size_t(n) * tpixel;
          bits = n == 2 ? 1 : 8;
        }
      }
      // Size before compression, with rows padded to whole bytes: at one bit per pixel, a row of
      // 10 pixels takes (10 + 7) / 8 = 2 bytes.
      const size_t dataLen = size_t(t.r.height()) * ((size_t(t.r.width()) * size_t(bits) + 7) / 8);
      // Data under 12 bytes travels raw with no length in front. Looking for a length there would
      // take pixel data for one.
      pos += dataLen < 12 ? dataLen : ReadCompact(w, &pos);
    }
    t.body.assign(w.begin() + long(start), w.begin() + long(pos));
    rects.push_back(t);
  }
  // Catches a last body that is measured too short or too long, which no following header would
  // reveal.
  EXPECT_EQ(pos, w.size());
  return rects;
}

// Peak signal-to-noise ratio in dB; b must be at least as long as a. The limit of 35 used by the
// tests allows a mean squared error of about 20.6, or roughly 4.5 levels per colour byte.
double TPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const rfb::PixelFormat& pf) {
  // Colour bytes only: in 24-bit mode the fourth byte carries no colour.
  double squares = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (pf.bpp == 32 && i % 4 == 3) continue;
    const double d = double(a[i]) - double(b[i]);
    squares += d * d;
    ++n;
  }
  // Identical pictures would divide by zero, so they get a fixed 99.
  return squares == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / squares);
}

// Clears every fourth byte so that 32-bpp buffers can be compared exactly on colour alone. It
// works on its own copy, leaving the caller's buffer as it was.
std::vector<uint8_t> ColourBytes(std::vector<uint8_t> v) {
  for (size_t i = 3; i < v.size(); i += 4) v[i] = 0;
  return v;
}

// The count comes from the dimensions alone. 3,000 pixels of width need two pieces because a piece
// is at most 2,048 wide. 64 x 64, 4,096 pixels, gives 0 where 63 x 64, 4,032 pixels, still gives
// 1: large areas may be split around solid parts, so their number depends on the content.
TEST(TightEncoder, NumCodedRects) {
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.setPF(kT888);
  rfb::SMsgWriterV3 writer(&cp, &out);
  std::unique_ptr<rfb::Encoder> e(rfb::Encoder::createEncoder(rfb::encodingTight, &writer));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->numCodedRects(rfb::Rect(0, 0, 100, 40)), 1);
  EXPECT_EQ(e->numCodedRects(rfb::Rect(0, 0, 3000, 1)), 2);
  EXPECT_EQ(e->numCodedRects(rfb::Rect(0, 0, 64, 64)), 0);
  EXPECT_EQ(e->numCodedRects(rfb::Rect(0, 0, 63, 64)), 1);
}

TEST(TightEncoder, SubEncodingChoices) {
  // A fixed seed keeps the noise repeatable. The cases share this engine by reference, so adding
  // or reordering noisy ones changes the pixels of those after them.
  std::mt19937 rng(11);
  // Neighbouring k differ by 2, 2 and 1 levels, which makes a smooth ramp of distinct colours. k
  // must stay below 128, or the green term goes negative.
  auto colourOf = [](int k) { return uint32_t(k * 2) << 16 | uint32_t(255 - k * 2) << 8 | uint32_t(k); };
  struct Case {
    const char* name;
    rfb::PixelFormat pf;
    int w, h;
    std::function<uint32_t(int, int)> rgb;
    std::vector<std::pair<rfb::Rect, int>> rects;  // each rectangle and its control byte
  };
  // Control bytes: 0x80 is a fill, 0x90 JPEG, 0x00 plain zlib data and 0x60 filtered data on zlib
  // stream 2. The ramps sit on both sides of a limit: (y * 100 + x) * 104 / 10000 runs from 0 to
  // 103, giving 104 colours, and one colour more tips the choice from palette to JPEG.
  const std::vector<Case> cases = {
      {"64 x 64 of one colour: one fill", kT888, 64, 64, [](int, int) { return 0x102030u; },
       {{rfb::Rect(0, 0, 64, 64), 0x80}}},
      {"63 x 64 of one colour: one fill through the colour count", kT888, 63, 64, [](int, int) { return 0x102030u; },
       {{rfb::Rect(0, 0, 63, 64), 0x80}}},
      {"256 x 256 with a solid top: the fill, then the rest", kT888, 256, 256,
       [&](int, int y) { return y < 64 ? 0x405060u : uint32_t(rng() & 0xFFFFFF); },
       {{rfb::Rect(0, 0, 256, 64), 0x80}, {rfb::Rect(0, 64, 256, 256), 0x00}}},
      {"10 x 10 of three colours: palette limit 2, full colour", kT888, 10, 10,
       [](int x, int) { return x < 3 ? 0x111111u : x < 6 ? 0x222222u : 0x333333u; }, {{rfb::Rect(0, 0, 10, 10), 0x00}}},
      {"100 x 100 of 104 colours: indexed", kT888, 100, 100, [&](int x, int y) { return colourOf((y * 100 + x) * 104 / 10000); },
       {{rfb::Rect(0, 0, 100, 100), 0x60}}},
      {"100 x 100 of 105 colours: smooth, JPEG", kT888, 100, 100,
       [&](int x, int y) { return colourOf((y * 100 + x) * 105 / 10000); }, {{rfb::Rect(0, 0, 100, 100), 0x90}}},
      {"100 x 100 of 104 colours at 16 bpp: indexed", kT565, 100, 100,
       [&](int x, int y) { return colourOf((y * 100 + x) * 104 / 10000) & 0xF8FCF8; },
       {{rfb::Rect(0, 0, 100, 100), 0x60}}},
      {"8 bpp never indexes nor JPEG", kT8, 100, 100, [&](int x, int y) { return colourOf((y * 100 + x) * 50 / 10000); },
       {{rfb::Rect(0, 0, 100, 100), 0x00}}},
      {"3,000 x 2 of noise: two subrectangles, 2,048 and 952 wide", kT888, 3000, 2,
       [&](int, int) { return uint32_t(rng() & 0xFFFFFF); },
       {{rfb::Rect(0, 0, 2048, 2), 0x00}, {rfb::Rect(2048, 0, 3000, 2), 0x00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pb = TPicture(c.pf, c.w, c.h, c.rgb);
    // The last argument supplies the quality level that JPEG needs; with it left out, the
    // 105-colour case could not give 0x90.
    const rfbfix::CodecResult r = rfbfix::EncodeAndDecode(*pb, c.pf, rfb::encodingTight, false, true);
    const std::vector<TightRect> rects = TightRects(r.wire, c.pf);
    // Must stop the test, since the loop indexes both lists and back() needs at least one
    // rectangle.
    ASSERT_EQ(rects.size(), c.rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(rects[i].r.equals(c.rects[i].first)) << i;
      EXPECT_EQ(rects[i].ctl, c.rects[i].second) << i;
    }
    // JPEG loses detail, so only closeness is asked for. All other choices must bring back the
    // exact colours.
    if (rects.back().ctl == 0x90) {
      EXPECT_GE(TPsnr(r.decoded, r.expected, c.pf), 35.0);
    } else if (c.pf.bpp == 32) {
      EXPECT_EQ(ColourBytes(r.decoded), ColourBytes(r.expected));
    } else {
      EXPECT_EQ(r.decoded, r.expected);
    }
  }
}

// A client that named no quality level gets no JPEG, however smooth the picture: the
// pictures that would go lossy with one arrive exact without.
TEST(TightEncoder, NoJpegWithoutAQualityLevel) {
  std::mt19937 rng(11);
  const struct {
    const char* name;
    rfb::PixelFormat pf;
    std::function<uint32_t(int, int)> rgb;
  } cases[] = {
      {"32 bpp gradient", kT888, [](int x, int y) { return uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | uint32_t(x + y); }},
      // Detail at 16 bpp in steps of 8 levels: 112 colours, and neighbour differences
      // that leave bins 1 to 7 empty.
      {"16 bpp detail", kT565, [&](int, int) {
         // The factors land on steps of 8 after TPicture scales them: 66 * 31 / 255 = 8 for red
         // and blue, 33 * 63 / 255 = 8 for green. The colours number 4 * 7 * 4 = 112.
         return uint32_t(66 * (rng() % 4)) << 16 | uint32_t(33 * (rng() % 7)) << 8 | uint32_t(66 * (rng() % 4));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pb = TPicture(c.pf, 100, 100, c.rgb);
    const rfbfix::CodecResult lossy = rfbfix::EncodeAndDecode(*pb, c.pf, rfb::encodingTight, false, true);
    // Proves first that the picture qualifies for JPEG. Otherwise the check below would pass for a
    // picture that was never a candidate.
    ASSERT_EQ(TightRects(lossy.wire, c.pf).back().ctl, 0x90) << "smooth enough for JPEG when asked";
    const rfbfix::CodecResult exact = rfbfix::EncodeAndDecode(*pb, c.pf, rfb::encodingTight);
    for (const TightRect& t : TightRects(exact.wire, c.pf)) EXPECT_NE(t.ctl, 0x90);
    if (c.pf.bpp == 32)
      EXPECT_EQ(ColourBytes(exact.decoded), ColourBytes(exact.expected));
    else
      EXPECT_EQ(exact.decoded, exact.expected);
  }
}

TEST(TightEncoder, TwoColoursAndShortData) {
  const uint32_t c0 = 0x0A0B0C, c1 = 0xC0B0A0;
  {
    // 16 of each colour; the first c1 is not counted, so c0 has more.
    SCOPED_TRACE("c0 c1 c1 c0 c0, then 14 c1 and 13 c0: c0 is the background");
    auto pb = TPicture(kT888, 8, 4, [&](int x, int y) {
      const int i = y * 8 + x;
      static const int head[5] = {0, 1, 1, 0, 0};
      // Indexes 5 to 18 are c1 and 19 to 31 are c0, so each colour totals 16 and only the
      // uncounted first c1 breaks the tie.
      const int which = i < 5 ? head[i] : (i < 5 + 14 ? 1 : 0);
      return which ? c1 : c0;
    });
    const rfbfix::CodecResult r = rfbfix::EncodeAndDecode(*pb, kT888, rfb::encodingTight);
    const std::vector<TightRect> rects = TightRects(r.wire, kT888);
    ASSERT_EQ(rects.size(), 1u);
    // 0x50, filter 1, two colours, background c0, foreground c1.
    EXPECT_EQ(std::vector<uint8_t>(rects[0].body.begin(), rects[0].body.begin() + 9),
              (std::vector<uint8_t>{0x50, 1, 1, 0x0A, 0x0B, 0x0C, 0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(ColourBytes(r.decoded), ColourBytes(r.expected));
  }
  // Eight pixels at one bit make one byte per row, so 11 and 12 rows fall on either side of the
  // 12-byte limit for compression.
  for (int rows : {11, 12}) {
    SCOPED_TRACE(std::to_string(rows) + " bytes of bitmap");
    auto pb = TPicture(kT888, 8, rows, [&](int x, int y) { return (x + y) % 3 ? c0 : c1; });
    const rfbfix::CodecResult r = rfbfix::EncodeAndDecode(*pb, kT888, rfb::encodingTight);
    const std::vector<TightRect> rects = TightRects(r.wire, kT888);
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_EQ(rects[0].ctl, 0x50);
    // Nine bytes come before the bitmap: control, filter, colour count and two three-byte colours.
    // With 12 rows, body[9] is the whole length, because 12 bytes of input deflate to well under
    // 128.
    if (rows == 11) {
      // Sent as it is, without a length.
      EXPECT_EQ(rects[0].body.size(), 9u + 11u);
    } else {
      // A compact length, then zlib data of that length.
      EXPECT_EQ(size_t(rects[0].body[9]), rects[0].body.size() - 10);
    }
    EXPECT_EQ(ColourBytes(r.decoded), ColourBytes(r.expected));
  }
}

// One Tight rectangle at the origin of a viewer of w x h in pf.
struct TightRun {
  std::vector<uint8_t> pixels;
  // Stays empty when the stream was read to its end without an rdr::Exception.
  std::string error;
  int images = 0;
};

// Records fill values in arrival order and still passes them to the base class, so the drawn
// pixels remain correct.
class CountingViewer : public rfbfix::DrawingHandler {
 public:
  using rfbfix::DrawingHandler::DrawingHandler;
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override {
    fills.push_back(pix);
    rfbfix::DrawingHandler::fillRect(r, pix);
  }
  std::vector<rdr::U32> fills;
};

// Reads messages until the input is used up or the reader throws. Pixels are collected in both
// cases, so whatever was drawn before an error is still visible to the test.
TightRun RunTight(const rfb::PixelFormat& pf, int w, int h, const std::vector<uint8_t>& stream,
                  std::vector<rdr::U32>* fills = nullptr) {
  TightRun run;
  CountingViewer viewer(pf, w, h);
  rfbfix::BlockIn in(stream);
  rfb::CMsgReaderV3 reader(&viewer, in.stream());
  try {
    while (!in.atEnd()) reader.readMsg();
  } catch (const rdr::Exception& e) {
    run.error = e.str();
  }
  run.pixels = viewer.pixels();
  run.images = int(viewer.imageRects.size());
  if (fills) *fills = viewer.fills;
  return run;
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data, int level = 9) {
  // compressBound gives the worst-case size, so compress2 has room enough; it then overwrites zlen
  // with the real size, to which the vector is cut.
  uLongf zlen = compressBound(uLong(data.size()));
  std::vector<uint8_t> z(zlen);
  compress2(z.data(), &zlen, data.data(), uLong(data.size()), level);
  z.resize(zlen);
  return z;
}

// The inverse of ReadCompact: 200 becomes 0xC8, 0x01 and 16,384 becomes 0x80, 0x80, 0x01. Lengths
// must fit in 22 bits, as the last byte takes whatever is left above bit 14.
std::vector<uint8_t> Compact(size_t len) {
  std::vector<uint8_t> v{uint8_t(len & 0x7F)};
  if (len > 0x7F) {
    v[0] |= 0x80;
    v.push_back(uint8_t((len >> 7) & 0x7F));
    if (len > 0x3FFF) {
      v[1] |= 0x80;
      v.push_back(uint8_t(len >> 14));
    }
  }
  return v;
}

// Starts an update and its first rectangle header; the caller appends the body. With nRects above
// 1 the caller must also add the remaining headers.
rfbfix::Bytes TightHeader(int nRects, int w, int h) {
  rfbfix::Bytes b;
  b.raw({0, 0}).be(2, nRects).rect(0, 0, w, h, rfb::encodingTight);
  return b;
}

TEST(TightDecoder, FillAndCompactLength) {
  std::vector<rdr::U32> fills;
  const TightRun fill = RunTight(kT888, 2, 2, TightHeader(1, 2, 2).raw({0x80, 1, 2, 3}).v, &fills);
  EXPECT_EQ(fill.error, "");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0], 33620483u);

  // A compact length of 200 is C8 01: a stored zlib stream of exactly 200 bytes over a
  // row of 8-bpp pixels.
  EXPECT_EQ(Compact(200), (std::vector<uint8_t>{0xC8, 0x01}));
  // Level 0 stores the bytes and adds a 2-byte header, 5 bytes for the block and a 4-byte
  // checksum, so 189 pixels should give 200. Searching avoids tying the test to that overhead.
  for (int n = 150; n <= 200; ++n) {
    std::vector<uint8_t> row(static_cast<size_t>(n));
    // Multiplying by 7 modulo 256 repeats only after 256 steps, so all pixels of the row differ
    // and a shifted row would show.
    for (int i = 0; i < n; ++i) row[size_t(i)] = uint8_t(i * 7);
    const std::vector<uint8_t> z = Zlib(row, 0);
    if (z.size() != 200) continue;
    const TightRun run = RunTight(kT8, n, 1, TightHeader(1, n, 1).raw({0x00, 0xC8, 0x01}).raw(z).v);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.pixels, row);
    return;
  }
  // Reaching this means no stream was tested, which must not count as a pass.
  FAIL() << "no row length gives 200 zlib bytes";
}

TEST(TightDecoder, GradientWiderThan2048) {
  // Residuals only at the first pixel: every pixel predicts (1, 1, 1).
  const int w = 3000, h = 2;
  std::vector<uint8_t> residuals(size_t(w) * h * 3, 0);
  // The prediction is left + above - above-left, with zero outside the rectangle. The first pixel
  // is 0 + 1 = 1, the rest of its row copies the left one, the next row starts from the one above,
  // and inside it 1 + 1 - 1 = 1.
  residuals[0] = residuals[1] = residuals[2] = 1;
  const std::vector<uint8_t> z = Zlib(residuals);
  const TightRun run =
      RunTight(kT888, w, h, TightHeader(1, w, h).raw({0x40, rfb::tightFilterGradient}).raw(Compact(z.size())).raw(z).v);
  EXPECT_EQ(run.error, "");
  std::vector<uint8_t> expected;
  for (int i = 0; i < w * h; ++i) expected.insert(expected.end(), {1, 1, 1, 0});
  EXPECT_EQ(ColourBytes(run.pixels), expected);
}

TEST(TightDecoder, MalformedDataIsBadData) {
  // The rectangle needs 16 * 4 = 64 bytes. This fits exactly, the next one stops at 60, inside the
  // last row, and the third runs 4 bytes over.
  const std::vector<uint8_t> rows16 = Zlib(std::vector<uint8_t>(16 * 4, 5));
  const std::vector<uint8_t> rows15 = Zlib(std::vector<uint8_t>(15 * 4, 5));
  const std::vector<uint8_t> rows17 = Zlib(std::vector<uint8_t>(17 * 4, 5));
  // Cannot open a zlib stream: the low four bits of the first byte must be 8 for deflate and here
  // are 10.
  std::vector<uint8_t> garbage(40, 0x5A);
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    std::string error;
  };
  // An empty error means the data must be accepted. That first case shows that the others fail for
  // their own defect and not for the common header.
  const std::vector<Case> cases = {
      {"copy of exactly the rectangle", rfbfix::Bytes().raw({0x00}).raw(Compact(rows16.size())).raw(rows16).v, ""},
      {"a sub-encoding above 9", {0xA0}, "Tight: unknown sub-encoding"},
      {"filter 3", {0x40, 3}, "Tight: unknown filter"},
      {"a palette of one colour", {0x60, 1, 0, 7}, "Tight: palette of one colour"},
      {"a zero length", {0x00, 0}, "Tight: empty compressed data"},
      {"data that is not zlib", rfbfix::Bytes().raw({0x00}).raw(Compact(garbage.size())).raw(garbage).v,
       "Tight: inflate failed"},
      {"fewer rows than the rectangle", rfbfix::Bytes().raw({0x00}).raw(Compact(rows15.size())).raw(rows15).v,
       "Tight: data ends inside the rectangle"},
      {"more data than the rectangle", rfbfix::Bytes().raw({0x00}).raw(Compact(rows17.size())).raw(rows17).v,
       "Tight: more data than the rectangle"},
      {"a length past the input", rfbfix::Bytes().raw({0x00}).raw(Compact(rows16.size() + 1)).raw(rows16).v,
       "End of stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 16 x 4 at 8 bpp: rows of 16 bytes.
    const TightRun run = RunTight(kT8, 16, 4, TightHeader(1, 16, 4).raw(c.body).v);
    EXPECT_EQ(run.error, c.error);
  }
}

// A rectangle without pixels has a control byte and nothing to draw from it.
TEST(TightDecoder, EmptyRectanglesReadTheirControlByteOnly) {
  for (int w : {0, 16}) {
    const int h = w == 0 ? 4 : 0;
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    // Nothing follows the control byte, so a decoder asking for a length or pixels would report
    // the end of the stream.
    const TightRun run = RunTight(kT8, 16, 4, TightHeader(1, w, h).raw({0x00}).v);
    EXPECT_EQ(run.error, "");
  }
}

TEST(TightDecoder, JpegOfTheWrongSizeIsDroppedAndTheStreamGoesOn) {
  std::vector<uint8_t> rgb(8 * 8 * 3, 200);
  std::vector<uint8_t> jpegBytes(4096);
  size_t length = 0;
  rfb::TightJpegCompressor compressor;
  ASSERT_TRUE(compressor.compress(rgb.data(), 8, 8, 60, jpegBytes.data(), jpegBytes.size(), &length));
  jpegBytes.resize(length);
  std::vector<uint8_t> truncated(jpegBytes.begin(), jpegBytes.begin() + long(length / 2));
  // A 16 x 8 rectangle given an 8 x 8 picture, one given half a picture, then a fill.
  rfbfix::Bytes b;
  // The announced lengths match the bytes that follow, so a decoder that drops a picture can still
  // find the next header.
  b.raw({0, 0}).be(2, 3).rect(0, 0, 16, 8, rfb::encodingTight).raw({0x90}).raw(Compact(length)).raw(jpegBytes);
  b.rect(0, 0, 8, 8, rfb::encodingTight).raw({0x90}).raw(Compact(truncated.size())).raw(truncated);
  b.rect(0, 0, 1, 1, rfb::encodingTight).raw({0x80, 9, 9, 9});
  std::vector<rdr::U32> fills;
  const TightRun run = RunTight(kT888, 16, 8, b.v, &fills);
  EXPECT_EQ(run.error, "");
  // The fill comes last, so it is seen only if both pictures before it were consumed to the right
  // byte.
  EXPECT_EQ(fills.size(), 1u);
  // The truncated picture still draws its 8 rows (libjpeg fills the missing part).
  EXPECT_LE(run.images, 8);
  rfb::TightJpegDecompressor decompressor;
  std::vector<uint8_t> back(8 * 8 * 3);
  EXPECT_FALSE(decompressor.decompress(jpegBytes.data(), length, 16, 8, back.data()));
  const std::vector<uint8_t> noise(64, 0x5A);
  EXPECT_FALSE(decompressor.decompress(noise.data(), noise.size(), 8, 8, back.data()));
  // Uses the same decompressor after two refusals, so a failed picture must leave it fit for the
  // next one.
  EXPECT_TRUE(decompressor.decompress(jpegBytes.data(), length, 8, 8, back.data()));
  for (uint8_t v : back) EXPECT_NEAR(v, 200, 2);
}

TEST(TightJpegThreads, TwoConnectionsAtOnceBothGiveTheirPictures) {
  // Two smooth pictures of different colours, each through its own server writer and
  // viewer reader on its own thread, many times.
  auto smooth = [](int seed) {
    return TPicture(kT888, 96, 96, [seed](int x, int y) {
      // The largest seed, 60, keeps every channel within a byte: 95 * 2 + 60 = 250 and 95 + 95 +
      // 60 = 250. An overflow would spill into the next channel and spoil the smoothness.
      return uint32_t(x * 2 + seed) << 16 | uint32_t(y * 2) << 8 | uint32_t(x + y + seed);
    });
  };
  auto a = smooth(0), b = smooth(60);
  double psnr[2] = {0, 0};
  int jpegs[2] = {0, 0};
  // Each thread writes only its own slot of psnr and jpegs, so no lock is needed; the main thread
  // reads them after both joins.
  auto work = [&](int i, rfb::ManagedPixelBuffer* pb) {
    double worst = 99;
    for (int k = 0; k < 30; ++k) {
      const rfbfix::CodecResult r = rfbfix::EncodeAndDecode(*pb, kT888, rfb::encodingTight, false, true);
      // Offset 16 is the first rectangle's control byte, after 4 bytes of message header and 12 of
      // rectangle header.
      if (!r.wire.empty() && r.wire.size() > 16 && r.wire[16] == 0x90) ++jpegs[i];
      worst = std::min(worst, TPsnr(r.decoded, r.expected, kT888));
    }
    psnr[i] = worst;
  };
  std::thread t1(work, 0, a.get());
  std::thread t2(work, 1, b.get());
  t1.join();
  t2.join();
  EXPECT_EQ(jpegs[0], 30);
  EXPECT_EQ(jpegs[1], 30);
  EXPECT_GE(psnr[0], 35.0);
  EXPECT_GE(psnr[1], 35.0);
}

}  // namespace tighttest
