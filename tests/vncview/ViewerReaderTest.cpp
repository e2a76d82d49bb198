// The viewer connection's reader on scripted sharer messages: the rectangle length that
// bounds every body, LastRect, empty rectangles, message 10, delivery mode 1, and the
// memory and null windows.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/view/VNCViewConnection.h"
#include "Sonvix/WVncMP/view/PixerBufferMem.h"
#include "Sonvix/WVncMP/view/ViewWindowMem.h"
#include "rdr/Exception.h"
#include "tests/support/TempDir.h"
#include "tests/support/VncMsgRecorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// High byte first, as RFB sends its integers: 0x0140 becomes 01 40. Bits above the low 16 are
// dropped, which Put32 relies on when it passes the whole value for its second half.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v);
}
// 32-bit little-endian true colour, shifts 16-8-0 (an X desktop's format).
void PutPF(Bytes& b, uint8_t redMax = 255) {
  // In order: 32 bits per pixel, depth 24, little-endian, true colour, three 16-bit maxima, three
  // shifts, three bytes of padding. redMax fills the low byte of its maximum, so 0 makes the red
  // maximum zero.
  const uint8_t pf[16] = {32, 24, 0, 1, 0, redMax, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
  b.insert(b.end(), pf, pf + 16);
}

using NullWriter = testsupport::VncMsgRecorder;

// Keeps copies of what the connection and the memory window deliver, so tests can look at the
// bytes after Feed has returned. decodedW and decodedH hold the size of the latest picture, not of
// each one.
struct Sink final : VNCRenderSink {
  virtual ~Sink() = default;
  struct Encoded {
    Bytes data;
    int w, h;
    uint32_t codec;
    bool key;
  };
  std::vector<Encoded> encoded;
  std::vector<Bytes> raw;
  std::vector<Bytes> decoded;
  int decodedW = 0, decodedH = 0;
  void OnDecodedFrame(int32_t w, int32_t h, uint32_t size, const uint8_t* i420) override {
    decodedW = w;
    decodedH = h;
    decoded.emplace_back(i420, i420 + size);
  }
  void OnEncodedFrame(const uint8_t* d, uint32_t n, int32_t w, int32_t h, uint32_t, uint32_t codec, bool key) override {
    encoded.push_back({Bytes(d, d + n), w, h, codec, key});
  }
  void OnRawRect(const uint8_t* r, uint32_t n) override { raw.emplace_back(r, r + n); }
};

// A connection taken through the handshake to Normal on a w x h desktop.
class ViewerReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // Its address serves as the token; being static, it stays valid after SetUp has returned.
    static int token;
    ASSERT_TRUE(processor.AllocRecvBuffer(&token, &writer, &writer, 1 << 20));
  }
  // Plays the sharer's side of an RFB 3.8 handshake, one Feed per message. Window, config, mode
  // and sink are set before Start, so they are in place when the first bytes arrive.
  void Open(int mode, vncview::CViewWindow* window, uint16_t w = 64, uint16_t h = 32) {
    conn.SetViewWindow(window);
    VncViewState config;
    config.bSendPointerEvent = 1;
    conn.ApplyViewConfig(config, mode, &sink);
    conn.Start(&processor);
    Feed(Bytes{'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'});
    // One security type is offered, type 1 (None); the four zero bytes after it are the result
    // "OK".
    Feed(Bytes{1, 1});
    Feed(Bytes{0, 0, 0, 0});
    Bytes init;
    Put16(init, w);
    Put16(init, h);
    PutPF(init);
    // The length of the desktop name, which must match the four characters appended next.
    Put32(init, 4);
    init.insert(init.end(), {'t', 'e', 's', 't'});
    Feed(init);
    ASSERT_EQ(conn.state(), rfb::CConnection::Normal);
  }
  void Feed(const Bytes& b) { conn.ProcessData(b.data(), uint32_t(b.size())); }
  // Message type 0, a padding byte and the rectangle count. The count may be larger than what
  // follows when a LastRect ends the update.
  static Bytes Update(uint16_t rects) {
    Bytes b{0, 0};
    Put16(b, rects);
    return b;
  }
  // Writes the 12-byte header without the body length, because LastRect and desktop size
  // rectangles are sent here with none; the other callers add it with Put32. A negative encoding
  // goes out as two's complement: -224 is FF FF FF 20.
  static void RectHeader(Bytes& b, uint16_t x, uint16_t y, uint16_t w, uint16_t h, int32_t enc) {
    Put16(b, x);
    Put16(b, y);
    Put16(b, w);
    Put16(b, h);
    Put32(b, uint32_t(enc));
  }
  NullWriter writer;
  vncmp::CVncMPMsgProcessor processor;
  Sink sink;
  // Declared last and so destroyed first, while the processor and sink it was given pointers to
  // still exist.
  vncview::CVNCViewConnection conn;
};

TEST_F(ViewerReader, RawRectanglesAreDrawnAndTheLengthDecidesWhereReadingGoesOn) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  // Two raw 2x1 rectangles; the first body carries 3 extra bytes the decoder never reads.
  Bytes m = Update(2);
  RectHeader(m, 0, 0, 2, 1, 0);
  // The pixels need 2 x 1 x 4 = 8 bytes. If reading went on where the decoder stopped, the three
  // EE bytes would be taken as the start of the second rectangle's header.
  Put32(m, 8 + 3);
  for (uint32_t px : {0x00FF0000u, 0x0000FF00u})
    for (int i = 0; i < 4; ++i) m.push_back(uint8_t(px >> (8 * i)));
  m.insert(m.end(), {0xEE, 0xEE, 0xEE});
  RectHeader(m, 2, 0, 2, 1, 0);
  Put32(m, 8);
  for (uint32_t px : {0x000000FFu, 0x00FFFFFFu})
    for (int i = 0; i < 4; ++i) m.push_back(uint8_t(px >> (8 * i)));
  Feed(m);
  const auto& fb = window.FrameBuffer();
  ASSERT_TRUE(fb.hasPixels());
  // The window stores 16-bit pixels, so these eight bytes are the first four pixels of the top
  // row: two from each rectangle.
  uint16_t px[4];
  std::memcpy(px, fb.pixels(), sizeof px);
  EXPECT_EQ(px[0], 0xF800) << "red in 5-6-5";
  EXPECT_EQ(px[1], 0x07E0) << "green";
  EXPECT_EQ(px[2], 0x001F) << "blue";
  EXPECT_EQ(px[3], 0xFFFF) << "white";
  EXPECT_EQ(writer.firstDrawn, 1);
  ASSERT_EQ(sink.decoded.size(), 1u) << "one finished update, one picture";
  EXPECT_EQ(sink.decodedW, 64);
  EXPECT_EQ(sink.decodedH, 32);
}

TEST_F(ViewerReader, ALengthBeyondTheMessageIsBadDataAndNothingIsSkipped) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  Bytes m = Update(1);
  RectHeader(m, 0, 0, 2, 1, 0);
  Put32(m, 9);  // one byte more than the message holds
  // Eight bytes are all that a 2x1 raw rectangle needs, so the decoder alone would be content; it
  // is the length of 9 that has to be refused.
  m.insert(m.end(), 8, 0x11);
  EXPECT_THROW(Feed(m), rdr::BadDataException);
}

TEST_F(ViewerReader, ABodyShorterThanItsDecoderNeedsIsBadData) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  Bytes m = Update(2);
  RectHeader(m, 0, 0, 2, 1, 0);
  Put32(m, 4);  // a 2x1 raw rectangle needs 8
  m.insert(m.end(), 4, 0x11);
  // This second rectangle puts enough bytes after the short body for the decoder to run on into
  // them. The exception shows that the body ends at its length, not at the end of the message.
  RectHeader(m, 0, 0, 1, 1, 0);
  Put32(m, 4);
  m.insert(m.end(), 4, 0x22);
  EXPECT_THROW(Feed(m), rdr::BadDataException);
}

TEST_F(ViewerReader, LastRectEmptyRectanglesAndInvalidEncodings) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  // An empty rectangle's body is skipped by its length; LastRect ends the update early.
  Bytes m = Update(5);
  RectHeader(m, 3, 3, 0, 0, 0);
  Put32(m, 5);
  m.insert(m.end(), 5, 0x99);
  RectHeader(m, 0, 0, 0, 0, -224);
  Feed(m);
  EXPECT_EQ(sink.decoded.size(), 0u) << "nothing was drawn, so nothing is presented";
  // A Bell after it is read as a message of its own.
  Feed(Bytes{2});
  struct Case {
    int32_t encoding;
    uint16_t x, w;
  };
  // The first two cases are encodings the reader refuses. The third is raw, but runs from x = 60
  // to 68 on a desktop 64 wide.
  for (const Case c : {Case{-240, 0, 1}, Case{300, 0, 1}, Case{0, 60, 8}}) {
    Bytes bad = Update(1);
    RectHeader(bad, c.x, 0, c.w, 1, c.encoding);
    Put32(bad, 0);
    EXPECT_THROW(Feed(bad), rdr::BadDataException) << c.encoding << " at " << c.x;
  }
}

TEST_F(ViewerReader, ADesktopSizeBeyondWhatIsHeldIsBadData) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  Bytes m = Update(1);
  // For this encoding the width and height are the new desktop size. Their product is just under
  // 2^32 pixels, so a byte count at two bytes a pixel no longer fits in 32 bits. The old width
  // must survive the refusal.
  RectHeader(m, 0, 0, 65535, 65535, -223);
  EXPECT_THROW(Feed(m), rdr::BadDataException);
  EXPECT_EQ(window.FrameBuffer().width(), 64);
}

TEST_F(ViewerReader, UnknownMessageTypeAndPixelFormatMessage) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  // Message 10 with a zero red maximum is read and ignored.
  Bytes zero{10, 0, 0, 0};
  PutPF(zero, 0);
  Feed(zero);
  EXPECT_EQ(conn.cp.pixelFormat.redMax, 255);
  // A 16-bit format is taken by the window and the connection.
  Bytes pf16{10, 0, 0, 0};
  // 16 bits per pixel, little-endian, with maxima 31, 63 and 31 at shifts 11, 5 and 0.
  const uint8_t f[16] = {16, 16, 0, 1, 0, 31, 0, 63, 0, 31, 11, 5, 0, 0, 0, 0};
  pf16.insert(pf16.end(), f, f + 16);
  Feed(pf16);
  EXPECT_EQ(conn.cp.pixelFormat.bpp, 16);
  EXPECT_EQ(window.getPF().greenMax, 63);
  EXPECT_THROW(Feed(Bytes{7}), rdr::BadDataException);
}

TEST_F(ViewerReader, OnlySecurityNone) {
  // The caller owns the returned object, hence the delete.
  EXPECT_NO_THROW(delete conn.CreateSecurity(1));
  try {
    conn.CreateSecurity(2);
    FAIL() << "type 2 accepted";
  } catch (const rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "Unsupported secType?");
  }
}

TEST_F(ViewerReader, ModeOneHandsVideoOnEncodedAndTightAsRawRecords) {
  vncview::CViewWindowNull window(nullptr, nullptr);
  Open(1, &window);
  Bytes m = Update(1);
  RectHeader(m, 0, 0, 64, 32, 8);
  const Bytes h264{0, 0, 0, 1, 0x67, 0x42, 0xAA};
  // Two nested lengths: the inner one counts the flag byte and the 7 stream bytes, 8; the outer
  // one adds the inner length's own 4 bytes, 12.
  Put32(m, uint32_t(4 + 1 + h264.size()));
  Put32(m, uint32_t(h264.size() + 1));
  m.push_back(0x11);  // codec 1, key frame
  m.insert(m.end(), h264.begin(), h264.end());
  Feed(m);
  ASSERT_EQ(sink.encoded.size(), 1u);
  EXPECT_EQ(sink.encoded[0].data, h264);
  EXPECT_EQ(sink.encoded[0].w, 64);
  EXPECT_EQ(sink.encoded[0].codec, 1u);
  EXPECT_TRUE(sink.encoded[0].key);
  EXPECT_EQ(writer.keyFrames, 1);

  // A basic Tight rectangle of two pixels sent uncompressed (under 12 bytes), 3 bytes each.
  Bytes t = Update(1);
  RectHeader(t, 2, 3, 2, 1, 7);
  Put32(t, 7);
  // A zero control byte, then 2 x 3 = 6 colour bytes in the order red, green, blue: 7 in all, the
  // length given above.
  t.insert(t.end(), {0x00, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30});
  Feed(t);
  ASSERT_EQ(sink.raw.size(), 1u);
  const Bytes& r = sink.raw[0];
  // A raw record is an 18-byte header and 4 bytes per pixel, here 26. After the first byte come x,
  // y, width and height as 16-bit little-endian values, unlike the big-endian rectangle header
  // they were read from.
  ASSERT_EQ(r.size(), 18u + 2 * 1 * 4);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1] | r[2] << 8, 2);
  EXPECT_EQ(r[3] | r[4] << 8, 3);
  EXPECT_EQ(r[5] | r[6] << 8, 2);
  EXPECT_EQ(r[7] | r[8] << 8, 1);
  EXPECT_EQ(std::string(r.begin() + 9, r.begin() + 13), "RGBA");
  EXPECT_EQ(r[17], 0);
  // Pixel (16-8-0 little-endian): blue 0x30, green 0x20, red 0x10.
  EXPECT_EQ(r[18], 0x30);
  EXPECT_EQ(r[19], 0x20);
  EXPECT_EQ(r[20], 0x10);
}

TEST_F(ViewerReader, WhileLaggingNothingIsDrawnButTheStateAdvances) {
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  Open(2, &window);
  conn.SetLagging(true);
  Bytes m = Update(1);
  RectHeader(m, 0, 0, 1, 1, 0);
  Put32(m, 4);
  m.insert(m.end(), {0, 0, 0xFF, 0});
  Feed(m);
  EXPECT_EQ(sink.decoded.size(), 0u);
  EXPECT_FALSE(window.FrameBuffer().hasPixels() && window.FrameBuffer().pixels()[0] != 0);
  conn.SetLagging(false);
  // The same update is drawn this time. That it can be read at all shows the lagging pass consumed
  // the earlier one to its end.
  Feed(m);
  EXPECT_EQ(sink.decoded.size(), 1u);
}

TEST(ViewWindows, MemoryWindowSizesAndViewSizeChanges) {
  Sink sink;
  vncview::mem::CViewWindowMem window(nullptr, nullptr, &sink);
  uint32_t a = 0, b = 0;
  window.setPF(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0));
  window.setSize(1279, 721);
  EXPECT_FALSE(window.viewSizeChanged(&a, &b)) << "nothing drawn yet";
  window.fillRect(rfb::Rect(0, 0, 10, 10), 0xFF0000);
  ASSERT_TRUE(window.viewSizeChanged(&a, &b));
  // Width in the upper 16 bits, height in the lower. The odd 1279x721 is cut down to even numbers,
  // since I420 halves both dimensions for its colour planes.
  EXPECT_EQ(a, (1278u << 16) | 720u);
  EXPECT_EQ(b, (1278u << 16) | 720u);
  EXPECT_FALSE(window.viewSizeChanged(&a, &b)) << "once";
  window.present();
  EXPECT_EQ(sink.decodedW, 1278);
  EXPECT_EQ(sink.decodedH, 720);
  ASSERT_EQ(sink.decoded.size(), 1u);
  // One full-size brightness plane and two quarter-size colour planes: 920160 x 3 / 2 = 1380240
  // bytes.
  EXPECT_EQ(sink.decoded[0].size(), 1278u * 720 * 3 / 2);
  window.setSize(640, 480);
  // The new size is reported without another fillRect, unlike the first one.
  ASSERT_TRUE(window.viewSizeChanged(&a, &b));
  EXPECT_EQ(a, (640u << 16) | 480u);
}

// 32-bit pictures into the memory window's 5-6-5 buffer: the decoded Video layout (packed
// whole) and other layouts (pixel by pixel) give the same truncated pixels, in a
// rectangle off the corner with a source stride wider than it.
TEST(ViewWindows, MemoryFrameBufferPacks32BitPicturesInto565AlikeInEveryLayout) {
  struct Case {
    const char* name;
    int redShift, greenShift, blueShift;
  };
  const rfb::Rect r(3, 2, 3 + 37, 2 + 9);
  const int stride = 41;
  // Rows are 41 pixels apart but 37 are drawn. The four left over hold random colours too, so
  // stepping by the width instead of the stride would give wrong pixels.
  std::vector<uint32_t> rgb(size_t(stride) * size_t(r.height()));
  uint32_t seed = 12345;
  // A fixed seed repeats the same colours on each run; the shift drops the generator's low bits,
  // which vary least.
  for (uint32_t& v : rgb) v = (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFFFF;
  for (const Case& c : {Case{"16/8/0", 16, 8, 0}, Case{"0/8/16", 0, 8, 16}, Case{"24/16/8", 24, 16, 8}}) {
    SCOPED_TRACE(c.name);
    vncview::mem::PixerBufferMem fb;
    fb.setPF(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, c.redShift, c.greenShift, c.blueShift),
             vncview::mem::NativeMemPF());
    fb.setSize(64, 16);
    std::vector<uint32_t> in(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
      const uint32_t red = rgb[i] >> 16 & 255, green = rgb[i] >> 8 & 255, blue = rgb[i] & 255;
      // The same colours are repacked for each layout, so one expected result serves all three.
      in[i] = red << c.redShift | green << c.greenShift | blue << c.blueShift;
    }
    fb.imageRect(r, in.data(), stride);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        uint16_t got = 0;
        std::memcpy(&got, fb.pixels() + (size_t(y) * 64 + size_t(x)) * 2, 2);
        // Pixels outside the rectangle are expected to stay zero, so a write past its edges counts
        // as wrong as well.
        uint16_t want = 0;
        if (r.contains(rfb::Point(x, y))) {
          const uint32_t v = rgb[size_t(y - r.tl.y) * size_t(stride) + size_t(x - r.tl.x)];
          // Keeps the top 5, 6 and 5 bits without rounding: 0xFF8007 gives red 31, green 32 and
          // blue 0, which is 0xFC00. Rounding would have made the blue 1.
          want = uint16_t((v >> 19 & 31) << 11 | (v >> 10 & 63) << 5 | (v >> 3 & 31));
        }
        wrong += got != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ViewWindows, NullWindowAnswersItsStoredFormat) {
  vncview::CViewWindowNull window(nullptr, nullptr);
  const rfb::PixelFormat pf(16, 16, true, true, 31, 63, 31, 11, 5, 0);
  window.setPF(pf);
  EXPECT_TRUE(window.getPF().equal(pf));
  EXPECT_TRUE(window.getNativePF().equal(pf));
  uint32_t a, b;
  EXPECT_FALSE(window.viewSizeChanged(&a, &b));
}

}  // namespace

namespace {

// Adds nothing to the fixture but a suite name of its own, by which a test filter can pick the
// test that needs ffmpeg.
class ViewerModeOneStream : public ViewerReader {};

// Ten frames of libx264 (ffmpeg), one access unit per Video rectangle as the host sends
// them: what reaches OnEncodedFrame, written one after the other, is a stream ffprobe
// reads as the same ten frames.
TEST_F(ViewerModeOneStream, EncodedFramesConcatenateToAStreamFfprobeReads) {
  testsupport::TempDir dir;
  const std::string source = dir / "source.h264";
  // aud=1 puts a delimiter before each access unit, which the split below looks for. keyint=5
  // makes frames 0 and 5 key frames, matching the flags set in the loop.
  testsupport::ShellOutput("timeout 30 ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=10 -frames:v 10 "
                           "-c:v libx264 -x264-params aud=1:keyint=5 -pix_fmt yuv420p -f h264 " + source);
  const std::string whole = testsupport::ReadFile(source);
  ASSERT_GT(whole.size(), 100u);
  const Bytes stream(whole.begin(), whole.end());
  // Access units start at each access unit delimiter (NAL type 9).
  std::vector<size_t> starts;
  // The low five bits of the byte after the start code are the NAL type. The bound i + 4 keeps
  // that byte inside the stream.
  for (size_t i = 0; i + 4 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0 && stream[i + 3] == 1 && (stream[i + 4] & 0x1F) == 9)
      starts.push_back(i);
  ASSERT_EQ(starts.size(), 10u);
  // An end mark, so that unit f always runs from starts[f] to starts[f + 1], the last one
  // included.
  starts.push_back(stream.size());

  vncview::CViewWindowNull window(nullptr, nullptr);
  Open(1, &window);
  for (size_t f = 0; f + 1 < starts.size(); ++f) {
    const Bytes unit(stream.begin() + long(starts[f]), stream.begin() + long(starts[f + 1]));
    Bytes m = Update(1);
    RectHeader(m, 0, 0, 64, 32, 8);
    Put32(m, uint32_t(4 + 1 + unit.size()));
    Put32(m, uint32_t(unit.size() + 1));
    m.push_back(f % 5 == 0 ? 0x11 : 0x01);  // codec 1; key frames every fifth
    m.insert(m.end(), unit.begin(), unit.end());
    Feed(m);
  }
  ASSERT_EQ(sink.encoded.size(), 10u);
  Bytes joined;
  for (const auto& e : sink.encoded) joined.insert(joined.end(), e.data.begin(), e.data.end());
  EXPECT_EQ(joined, stream) << "handed on undecoded and whole";
  const std::string out = dir / "joined.h264";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // ffprobe opens it.
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(joined.data()), long(joined.size()));
  // With -count_frames ffprobe decodes the stream and counts the frames itself, so the 10 shows
  // that the joined file can be decoded, not just that its header is readable.
  const std::string probe = testsupport::ShellOutput(
      "timeout 30 ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + out);
  EXPECT_EQ(probe, "h264,64,32,10\n");
}

}  // namespace
