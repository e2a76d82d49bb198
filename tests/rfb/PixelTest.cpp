/*
 * Tests pixel formats, pixel buffers and cursors with small images whose pixel values tell where
 * each pixel came from. Buffer tests draw into a block with guard words on both sides, then check
 * the pixels, the guards or both. Cursor tests build an image with an empty mask, set single bits
 * and crop it. They bind the Cursor channel to the shared recording logger, since a refused crop
 * shows in a log line as well as in the unchanged size.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rdr/FdInStream.h"
#include "rdr/MemOutStream.h"
#include "rfb/Cursor.h"
#include "rfb/LogWriter.h"
#include "rfb/PixelBuffer.h"
#include "rfb/PixelFormat.h"
#include "tests/rfb/RecordingLogger.h"

namespace {

// One pixel fills one uint32_t, which lets the tests read and write pixels as plain integers.
const rfb::PixelFormat kRgb888(32, 24, false, true, 255, 255, 255, 16, 8, 0);

// The '#' fill leaves no stray zero behind, so Print has to end the text itself within the size it
// is given.
std::string Printed(const rfb::PixelFormat& pf, int size = 256) {
  std::vector<char> buffer(size_t(size) + 1, '#');
  pf.Print(buffer.data(), size);
  return buffer.data();
}

// A 32-bpp buffer over the middle of a larger block, so that writes outside it show.
class GuardedBuffer : public rfb::FullFramePixelBuffer {
 public:
  // Counted in pixels, on each side of the image.
  static constexpr int kGuard = 64;
  // Lays out guard, image, guard in one block: for 8 x 8 that is 192 words with the image in 64 to
  // 127. The base class draws through data, which points into block, so block must never be
  // resized. Image pixels also start as 0xdeadbeef, which shows later whether one was left alone.
  GuardedBuffer(int w, int h) : block(size_t(w * h + 2 * kGuard), 0xdeadbeef) {
    format = kRgb888;
    width_ = w;
    height_ = h;
    data = reinterpret_cast<uint8_t*>(block.data() + kGuard);
  }
  // Rows follow each other without gaps: in a 4-wide buffer (1, 1) is word 64 + 4 + 1 = 69.
  // Nothing checks the range, so x = -1 would read the end of the row before.
  uint32_t at(int x, int y) const { return block[size_t(kGuard + y * width_ + x)]; }
  // Walks inwards from both ends of the block at once, comparing 64 words on each side.
  bool guardsIntact() const {
    for (int i = 0; i < kGuard; ++i)
      if (block[size_t(i)] != 0xdeadbeef || block[block.size() - 1 - size_t(i)] != 0xdeadbeef) return false;
    return true;
  }
  // Makes each pixel name its place: 305 is column 5 of row 3. This holds while the width is at
  // most 100.
  void fillIndex() {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) block[size_t(kGuard + y * width_ + x)] = uint32_t(y * 100 + x);
  }

 private:
  std::vector<uint32_t> block;
};

}  // namespace

TEST(PixelFormat, FlagBytesReadAsTrueAndAreWrittenAsOne) {
  // The flag bytes are 2 and 255 to show that any nonzero value reads as true. Each maximum takes
  // two bytes, high byte first, and the three nines are padding.
  const rdr::U8 wire[16] = {32, 24, 2, 255, 0, 255, 0, 255, 0, 255, 16, 8, 0, 9, 9, 9};
  rdr::FdInStream in(-1);
  in.setBlock(wire, sizeof(wire));
  rfb::PixelFormat pf;
  pf.Read(&in);
  EXPECT_TRUE(pf.bigEndian);
  EXPECT_TRUE(pf.trueColour);
  EXPECT_EQ(pf.redMax, 255);
  EXPECT_EQ(pf.redShift, 16);
  // The padding is consumed too, so that the next read starts after the format.
  EXPECT_EQ(in.pos(), 16u);
  rdr::MemOutStream out;
  pf.Write(&out);
  // Writing does not echo the bytes read: both flags become 1 and the padding becomes 0.
  const rdr::U8 expected[16] = {32, 24, 1, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
  ASSERT_EQ(out.length(), 16u);
  EXPECT_EQ(std::memcmp(out.data(), expected, 16), 0);
}

TEST(PixelFormat, EqualIgnoresEndiannessAt8BppAndColourFieldsOfColourMaps) {
  // A default format has 8 bits per pixel, and a single byte has no byte order to differ in.
  rfb::PixelFormat a, b;
  b.bigEndian = true;
  EXPECT_TRUE(a.equal(b));
  rfb::PixelFormat c16(16, 16, false, true, 31, 63, 31, 11, 5, 0), d16 = c16;
  d16.bigEndian = true;
  EXPECT_FALSE(c16.equal(d16));
  // Maxima and shifts differ, but with a colour map a pixel is an index, so they do not count.
  rfb::PixelFormat map1(8, 8, false, false, 7, 7, 3, 0, 3, 6), map2(8, 8, false, false, 1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(map1.equal(map2));
  // Only the last shift differs, 6 against 5, which is enough when colours are read from the pixel
  // bits.
  rfb::PixelFormat true1(8, 8, false, true, 7, 7, 3, 0, 3, 6), true2(8, 8, false, true, 7, 7, 3, 0, 3, 5);
  EXPECT_FALSE(true1.equal(true2));
  EXPECT_FALSE(map1.equal(true1));
}

TEST(PixelFormat, PrintDescribesTheFormatWithinTheBuffer) {
  struct Case {
    rfb::PixelFormat pf;
    int size;
    const char* text;
  };
  // The short name such as rgb888 is used only when the shifts pack the colours in order; 0,16,8
  // does not and is printed in full. With size 10, nine characters and the terminator fit, so the
  // text ends after "depth 24 ".
  const Case cases[] = {
      {kRgb888, 256, "depth 24 (32bpp) little-endian rgb888"},
      {rfb::PixelFormat(16, 16, true, true, 31, 63, 31, 11, 5, 0), 256, "depth 16 (16bpp) big-endian rgb565"},
      {rfb::PixelFormat(), 256, "depth 8 (8bpp) bgr233"},
      {rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0), 256, "depth 8 (8bpp) colour-map"},
      {rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 0, 16, 8), 256,
       "depth 24 (32bpp) little-endian rgb max 255,255,255 shift 0,16,8"},
      {kRgb888, 10, "depth 24 "},
  };
  for (const Case& c : cases) EXPECT_EQ(Printed(c.pf, c.size), c.text);
  // With size 0 not even a terminator may be written.
  char untouched[4] = "abc";
  kRgb888.Print(untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(PixelBuffer, CopyRectMovesOverlappingRowsInEitherDirectionWithoutSmearing) {
  for (const rfb::Point delta : {rfb::Point(0, 1), rfb::Point(0, -1), rfb::Point(2, 0), rfb::Point(-2, 0),
                                 rfb::Point(1, 1), rfb::Point(-1, -2)}) {
    GuardedBuffer buffer(8, 8);
    buffer.fillIndex();
    // The source is dest moved back by delta, and stays inside the 8 x 8 image for all six deltas.
    // The order of rows matters: with delta (0, 1), copying from the top would overwrite row 2
    // before row 3 reads it, and (2, 3) would get 102 instead of 202.
    const rfb::Rect dest(2, 2, 6, 6);
    buffer.copyRect(dest, delta);
    for (int y = dest.tl.y; y < dest.br.y; ++y)
      for (int x = dest.tl.x; x < dest.br.x; ++x)
        EXPECT_EQ(buffer.at(x, y), uint32_t((y - delta.y) * 100 + (x - delta.x))) << delta.x << "," << delta.y;
    EXPECT_EQ(buffer.at(0, 0), 0u);
  }
}

TEST(PixelBuffer, MaskRectStartingLeftOfTheBufferTakesTheShiftedBits) {
  GuardedBuffer buffer(4, 2);
  // 8 source pixels a row at x = -3; the mask's bit 0x10 is column 0 of the buffer.
  std::vector<uint32_t> pixels(16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(1000 + i);
  const uint8_t mask[2] = {0xff, 0x10};
  buffer.maskRect(rfb::Rect(-3, 0, 5, 2), pixels.data(), mask);
  // Three source columns lie left of the buffer, so column 0 takes source pixel 3 of its row: 1003
  // in row 0, and 1000 + 8 + 3 = 1011 in row 1.
  EXPECT_EQ(buffer.at(0, 0), 1003u);
  EXPECT_EQ(buffer.at(3, 0), 1006u);
  EXPECT_EQ(buffer.at(0, 1), 1011u);
  // The mask bit is clear here, so the pixel keeps its starting fill.
  EXPECT_EQ(buffer.at(1, 1), 0xdeadbeefu);
  EXPECT_TRUE(buffer.guardsIntact());
  buffer.maskRectPixel(rfb::Rect(-3, 0, 5, 2), 77, mask);
  EXPECT_EQ(buffer.at(0, 1), 77u);
  EXPECT_EQ(buffer.at(1, 1), 0xdeadbeefu);
}

// Rectangles from a faulty peer: each writer keeps to the buffer.
TEST(PixelBuffer, RectanglesReachingOutsideWriteNothingOutside) {
  const rfb::Rect outside[] = {rfb::Rect(-5, -5, 3, 3),     rfb::Rect(6, 6, 20, 20),   rfb::Rect(-100, 2, 100, 3),
                               rfb::Rect(100, 100, 120, 120), rfb::Rect(0, -40000, 8, 40000), rfb::Rect(3, 3, 2, 2)};
  // Enough source pixels and mask bytes for the largest rectangle (8 x 80000).
  std::vector<uint32_t> pixels(700000, 5);
  // The tallest rectangle is 8 wide and 80000 high. It needs 640000 pixels and, at one mask byte a
  // row, 80000 bytes.
  std::vector<uint8_t> mask(100000, 0xff);
  for (const rfb::Rect& r : outside) {
    GuardedBuffer buffer(8, 8);
    buffer.fillRect(r, 1);
    buffer.copyRect(r, rfb::Point(3, -4));
    // Every source pixel falls outside here: (0, 0) would come from (30, -30).
    buffer.copyRect(r, rfb::Point(-30, 30));
    buffer.imageRect(r, pixels.data());
    buffer.maskRect(r, pixels.data(), mask.data());
    buffer.maskRectPixel(r, 9, mask.data());
    // Sized for the whole rectangle, not just the part inside the buffer, and at least 1 so that
    // data() points at real storage.
    std::vector<uint32_t> out(size_t(std::max<int64_t>(r.area(), 1)));
    buffer.getImage(out.data(), r);
    EXPECT_TRUE(buffer.guardsIntact()) << r.tl.x << "," << r.tl.y << " " << r.br.x << "," << r.br.y;
  }
  // A managed buffer under the sanitizer: its block is exactly its pixels.
  rfb::ManagedPixelBuffer managed(kRgb888, 5, 3);
  managed.fillRect(rfb::Rect(-1, -1, 6, 4), 3);
  managed.imageRect(rfb::Rect(4, 2, 10, 10), pixels.data());
  // Only (4, 2) has a source inside the buffer, at (0, 0). The other pixels have nothing to copy
  // and must stay as they are, so (0, 0) is still 3.
  managed.copyRect(rfb::Rect(0, 0, 5, 3), rfb::Point(4, 2));
  int stride = 0;
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(managed.getPixelsR(rfb::Rect(0, 0, 1, 1), &stride))[0], 3u);
}

// Rectangles and deltas at the ends of the int range: no arithmetic overflows (the
// sanitizer build traps on it) and nothing is written outside the buffer.
TEST(PixelBuffer, RectanglesAtTheEndsOfTheIntRangeNeitherOverflowNorWriteOutside) {
  const rfb::Rect extreme[] = {rfb::Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), rfb::Rect(-3, 0, INT_MAX, 2),
                               rfb::Rect(0, INT_MIN, 4, 3), rfb::Rect(INT_MAX - 1, 0, INT_MAX, 2),
                               rfb::Rect(INT_MIN, 0, INT_MIN + 5, 2)};
  // INT_MIN is the hard case, since taking it away from a coordinate of 0 or more does not fit in
  // an int.
  const rfb::Point deltas[] = {rfb::Point(INT_MIN, 0), rfb::Point(0, INT_MIN), rfb::Point(INT_MAX, INT_MAX),
                               rfb::Point(-8, 0), rfb::Point(7, -7)};
  // Just 64 source pixels, while the first three rectangles cover billions, so no call may walk
  // the source by the rectangle's full size.
  std::vector<uint32_t> pixels(64, 5);
  std::vector<uint8_t> mask(64, 0xff);
  for (const rfb::Rect& r : extreme) {
    GuardedBuffer buffer(8, 8);
    buffer.fillRect(r, 1);
    buffer.imageRect(r, pixels.data());
    buffer.maskRect(r, pixels.data(), mask.data());
    buffer.maskRectPixel(r, 9, mask.data());
    std::vector<uint32_t> out(64);
    buffer.getImage(out.data(), r);
    for (const rfb::Point& delta : deltas) buffer.copyRect(r, delta);
    EXPECT_TRUE(buffer.guardsIntact()) << r.tl.x << "," << r.tl.y << " " << r.br.x << "," << r.br.y;
  }
  // A rectangle wider than int can hold has its true area.
  EXPECT_EQ(rfb::Rect(INT_MIN, 0, INT_MAX, 1).area(), int64_t(UINT32_MAX));
  // x + w beyond the range stops at its end.
  rfb::Rect r;
  // 10 more than INT_MAX - 1 stops at INT_MAX, and 10 less than INT_MIN + 1 stops at INT_MIN. The
  // bottom then lies above the top, which makes the rectangle empty.
  r.setXYWH(INT_MAX - 1, INT_MIN + 1, 10, -10);
  EXPECT_EQ(r.br.x, INT_MAX);
  EXPECT_EQ(r.br.y, INT_MIN);
  EXPECT_TRUE(r.is_empty());
}

// Sizes are in bytes at 4 per pixel. 5 x 5 needs 100 and 20 x 5 exactly 400, so both reuse the
// block and the old pointer still matches; 21 x 5 needs 420 and makes it grow. Pixel pointers have
// to be fetched again after such growth. The stride is in pixels, 20 and not 80.
TEST(ManagedPixelBuffer, NeverShrinksItsBlock) {
  rfb::ManagedPixelBuffer buffer(kRgb888, 10, 10);
  EXPECT_EQ(buffer.dataLen(), 400u);
  int stride = 0;
  const uint8_t* before = buffer.getPixelsR(rfb::Rect(0, 0, 1, 1), &stride);
  buffer.setSize(5, 5);
  EXPECT_EQ(buffer.dataLen(), 400u);
  buffer.setSize(20, 5);
  EXPECT_EQ(buffer.dataLen(), 400u);
  EXPECT_EQ(buffer.getPixelsR(rfb::Rect(0, 0, 1, 1), &stride), before);
  EXPECT_EQ(stride, 20);
  buffer.setSize(21, 5);
  EXPECT_EQ(buffer.dataLen(), 420u);
}

namespace {

// Gives pixel (x, y) the value y * w + x, so a pixel still tells its origin after a crop. The size
// is set before the mask is cleared, because maskLen depends on it.
std::unique_ptr<rfb::Cursor> MakeCursor(int w, int h, rfb::Point hotspot) {
  auto owned = std::make_unique<rfb::Cursor>();
  rfb::Cursor& cursor = *owned;
  cursor.setPF(kRgb888);
  cursor.setSize(w, h);
  std::memset(cursor.mask, 0, cursor.maskLen());
  int stride = 0;
  auto* pixels = reinterpret_cast<uint32_t*>(cursor.getPixelsRW(cursor.getRect(), &stride));
  for (int i = 0; i < w * h; ++i) pixels[i] = uint32_t(i);
  cursor.hotspot = hotspot;
  return owned;
}

// Mask rows are padded to whole bytes and the leftmost pixel is the highest bit. In a 16-wide
// cursor (9, 7) is bit 0x40 of byte 7 * 2 + 1 = 15. The caller keeps x and y inside the cursor.
void SetMaskBit(rfb::Cursor& cursor, int x, int y) {
  cursor.mask[size_t(y) * size_t((cursor.width() + 7) / 8) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
}

}  // namespace

TEST(Cursor, CropShrinksToTheMaskAndTheHotspot) {
  TestLog();
  ASSERT_TRUE(rfb::LogWriter::SetLogParams("Cursor:TestLog:100"));
  TestLog().Take();
  {
    const auto owned = MakeCursor(8, 8, rfb::Point(2, 2));
    rfb::Cursor& cursor = *owned;
    // With no mask bit set only the hotspot pixel is left: (2, 2) of an 8-wide image holds 2 * 8 +
    // 2 = 18.
    cursor.crop();
    EXPECT_EQ(cursor.width(), 1);
    EXPECT_EQ(cursor.height(), 1);
    EXPECT_TRUE(cursor.hotspot.equals(rfb::Point(0, 0)));
    int stride = 0;
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(cursor.getPixelsR(rfb::Rect(0, 0, 1, 1), &stride))[0], 18u);
  }
  {
    const auto owned = MakeCursor(16, 16, rfb::Point(3, 4));
    rfb::Cursor& cursor = *owned;
    SetMaskBit(cursor, 5, 6);
    SetMaskBit(cursor, 9, 7);
    // The kept box runs from the hotspot (3, 4) to the farthest mask bit (9, 7), both included,
    // which gives 7 x 4.
    cursor.crop();
    EXPECT_EQ(cursor.width(), 7);
    EXPECT_EQ(cursor.height(), 4);
    EXPECT_TRUE(cursor.hotspot.equals(rfb::Point(0, 0)));
    // The mask moves with the pixels: (9, 7) is now (6, 3).
    EXPECT_EQ(cursor.mask[3 * 1] & 0x02, 0x02);
    // (5, 6) is now (2, 2). Rows are 7 pixels wide and take one byte, so its bit is 0x20 of byte
    // 2.
    EXPECT_EQ(cursor.mask[2 * 1] & 0x20, 0x20);
    int stride = 0;
    const auto* pixels = reinterpret_cast<const uint32_t*>(cursor.getPixelsR(rfb::Rect(0, 0, 7, 4), &stride));
    EXPECT_EQ(pixels[3 * 7 + 6], uint32_t(7 * 16 + 9));
  }
  // The whole image is busy: nothing changes.
  {
    const auto owned = MakeCursor(4, 4, rfb::Point(0, 0));
    rfb::Cursor& cursor = *owned;
    // The far corner is set and the hotspot is at (0, 0), so the box is already the whole image.
    SetMaskBit(cursor, 3, 3);
    cursor.crop();
    EXPECT_EQ(cursor.width(), 4);
  }
  // Covers the three crops above together: none of them may log.
  EXPECT_TRUE(TestLog().Take().empty());
  // A hotspot right of the image: refused and logged, whatever the mask holds.
  {
    const auto owned = MakeCursor(16, 16, rfb::Point(20, 0));
    rfb::Cursor& cursor = *owned;
    SetMaskBit(cursor, 1, 1);
    // The box would run from the mask bit at 1 to the hotspot at 20, hence the width of 19, and
    // that passes the right edge at 16.
    cursor.crop();
    EXPECT_EQ(cursor.width(), 16);
    EXPECT_EQ(cursor.height(), 16);
    EXPECT_EQ(TestLog().Take(),
              std::vector<std::string>{"Cursor|0|invalid crop rect,x = 1,y = 0,width = 19,height = 2."});
  }
  // A hotspot above and left of the image, or on its right edge, is clamped silently.
  for (const rfb::Point hotspot : {rfb::Point(-3, -3), rfb::Point(16, 2)}) {
    const auto owned = MakeCursor(16, 16, hotspot);
    rfb::Cursor& cursor = *owned;
    SetMaskBit(cursor, 4, 4);
    cursor.crop();
    EXPECT_TRUE(TestLog().Take().empty()) << hotspot.x;
  }
  // This test has no fixture, so it unbinds the channels itself.
  rfb::LogWriter::SetLogParams("*::0");
  // The mask row of the widest cursor is counted without overflow.
  rfb::Cursor wide;
  // Rounding INT_MAX up to whole bytes by adding 7 does not fit in an int. The height of 0 keeps
  // the mask empty, so no huge block is needed.
  wide.setSize(INT_MAX, 0);
  EXPECT_EQ(wide.maskLen(), 0u);
}
