// The native window's arithmetic and its frame buffer, without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/view/mac/NSVncRender.h"
#include "Sonvix/WVncMP/view/mac/ViewRenderMac.h"
#include "Sonvix/WVncMP/view/mac/ViewWindowMac.h"
#include "Sonvix/WVncMP/view/mac/VncQuad.h"
#include "Sonvix/WVncMP/view/mac/NSOpenGLVncView.h"
#include "rfb/LogWriter.h"
#include "rfb/Logger.h"

namespace {

using vncview::mac::PixelBufferMac;
using vncview::mac::VncRect;

// A log sink that keeps what it is sent as "logname|text" lines, so a test can search or count
// messages. The lock covers the list because a log line may arrive on another thread than the
// test's.
class LineRecorder : public rfb::Logger {
 public:
  LineRecorder() : rfb::Logger("NativeViewTables") { Register(); }
  void write(int, const char* logname, const char* text) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(std::string(logname) + "|" + text);
  }
  bool Saw(const std::string& part) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& line : m_lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& part) {
    std::lock_guard<std::mutex> hold(m_lock);
    int n = 0;
    for (const auto& line : m_lines) n += line.find(part) != std::string::npos;
    return n;
  }
  // Raises the channel to debug level too, so that low-priority messages reach the recorder. A
  // failed ASSERT here returns from this helper alone; the calling test goes on.
  void Listen(const char* channel) {
    rfb::LogWriter* writer = rfb::LogWriter::find(channel);
    ASSERT_NE(writer, nullptr) << channel;
    writer->setLog(this);
    writer->setLevel(rfb::LogWriter::LEVEL_DEBUG);
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// Allocated once and not deleted, because the log channels go on pointing at it after a test ends.
// Its lines add up across tests, so callers compare with a count taken earlier, not with a fixed
// number.
LineRecorder& Recorder() {
  static LineRecorder* recorder = new LineRecorder();
  return *recorder;
}

rfb::PixelFormat Native() { return rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0); }
// Red has 5 bits at bit 11, green 6 at bit 5 and blue 5 at bit 0, so 0xF800 is full red and 0x001F
// full blue.
rfb::PixelFormat Rgb565() { return rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0); }

// Rows lie end to end at 4 bytes a pixel: in a buffer 4 wide, pixel (1, 1) starts at byte (4 + 1)
// * 4 = 20. The position is not checked, so it must lie inside the buffer.
uint32_t StoredAt(const PixelBufferMac& buffer, int x, int y) {
  uint32_t v = 0;
  std::memcpy(&v, buffer.pixels() + (size_t(y) * size_t(buffer.width()) + size_t(x)) * 4, 4);
  return v;
}

TEST(NativeViewQuad, HalfExtentsFollowTheVncModes) {
  struct Case {
    int mode;
    float x, y;
  };
  // Drawable 1600 x 1200, frame 1920 x 1080.
  const Case cases[] = {{1, 1.0f, 0.75f}, {2, 1.3333f, 1.0f}, {0, 1.2f, 0.9f}, {3, 1.0f, 1.0f}};
  // Mode 1 fits the frame inside: full width, and 1600 * 1080 / 1920 = 900 of 1200 rows gives
  // 0.75. Mode 2 covers the drawable, so x exceeds 1. Mode 0 keeps the frame's own size, 1920 /
  // 1600 = 1.2, and mode 3 stretches both ways.
  for (const Case& c : cases) {
    const wvideo::QuadExtents e = vncview::mac::VncHalfExtents(c.mode, 1600, 1200, 1920, 1080);
    EXPECT_NEAR(e.x, c.x, 1e-4) << "mode " << c.mode;
    EXPECT_NEAR(e.y, c.y, 1e-4) << "mode " << c.mode;
  }
  // A frame smaller than the drawable is not enlarged in mode 0: 800 / 1600 = 0.5.
  const wvideo::QuadExtents small = vncview::mac::VncHalfExtents(0, 1600, 1200, 800, 600);
  EXPECT_NEAR(small.x, 0.5f, 1e-6);
  EXPECT_NEAR(small.y, 0.5f, 1e-6);
}

TEST(NativeViewQuad, SpansCoverThePixelsWhoseCentresLieInside) {
  struct Case {
    float half;
    int size, first, end;
  };
  // The span is centred and its end is exclusive: 600 * (1 - 0.75) / 2 = 75, up to 525. In the
  // second row the edges fall at 144.44 and 855.56, so the pixels centred at 144.5 and 855.5 still
  // count, giving 144 to 856.
  const Case cases[] = {{0.75f, 600, 75, 525}, {1280.0f * (400.0f / 720) / 1000, 1000, 144, 856}, {1.0f, 640, 0, 640}};
  for (const Case& c : cases) {
    int first = -1, end = -1;
    vncview::mac::QuadSpan(c.half, c.size, &first, &end);
    EXPECT_EQ(first, c.first) << c.half;
    EXPECT_EQ(end, c.end) << c.half;
  }
}

TEST(NativeViewInput, ViewPointsMapOntoTheFrameThroughTheFittedRectangle) {
  const VncRect image{0, 75, 800, 525};  // 1920 x 1080 in 800 x 600
  struct Case {
    int x, y, fx, fy;
  };
  // Corner pixels must meet corner pixels: a plain 799 * 1920 / 800 would stop at 1917, not 1919.
  // Points outside the picture are clamped to its nearest edge, so a drag into the border still
  // gives a valid frame position.
  const Case cases[] = {
      {0, 75, 0, 0},          {799, 524, 1919, 1079}, {400, 300, 960, 540},
      {400, 10, 960, 0},      {400, 590, 960, 1079},  {-5, 300, 0, 540},
  };
  for (const Case& c : cases) {
    int fx = -1, fy = -1;
    ASSERT_TRUE(vncview::mac::NSVncRender::ViewToFrame(image, 1920, 1080, c.x, c.y, &fx, &fy));
    EXPECT_EQ(fx, c.fx) << c.x << "," << c.y;
    EXPECT_EQ(fy, c.fy) << c.x << "," << c.y;
  }
  int fx = 0, fy = 0;
  // Without a picture rectangle there is nothing to map onto; the caller learns this from the
  // false result.
  EXPECT_FALSE(vncview::mac::NSVncRender::ViewToFrame(VncRect{}, 1920, 1080, 1, 1, &fx, &fy));
}

TEST(NativeViewFormat, NativeFormatFollowsTheVideoFormat) {
  struct Case {
    uint16_t bits;
    int bpp, depth, redMax, greenMax, redShift, greenShift, blueShift;
  };
  const Case cases[] = {{32, 32, 24, 255, 255, 16, 8, 0}, {24, 32, 24, 255, 255, 16, 8, 0},
                        {16, 16, 16, 31, 63, 11, 5, 0},   {15, 16, 15, 31, 31, 10, 5, 0}};
  // 24-bit video gets 32-bit pixels with a depth of 24, and 15-bit video gets 16-bit pixels with 5
  // bits a colour. The other header fields stay zero, so the bit count alone decides.
  for (const Case& c : cases) {
    BITMAPINFOHEADER format{};
    format.biBitCount = c.bits;
    const rfb::PixelFormat pf = vncview::mac::NativePFFromFormat(format);
    EXPECT_EQ(pf.bpp, c.bpp) << c.bits;
    EXPECT_EQ(pf.depth, c.depth) << c.bits;
    EXPECT_EQ(pf.redMax, c.redMax) << c.bits;
    EXPECT_EQ(pf.greenMax, c.greenMax) << c.bits;
    EXPECT_EQ(pf.redShift, c.redShift) << c.bits;
    EXPECT_EQ(pf.greenShift, c.greenShift) << c.bits;
    EXPECT_EQ(pf.blueShift, c.blueShift) << c.bits;
    EXPECT_TRUE(pf.trueColour);
    EXPECT_FALSE(pf.bigEndian);
  }
}

TEST(NativeViewBuffer, ServerPixelsAreStoredInTheNativeFormat) {
  // The server's format equal to the native one: copied unchanged.
  PixelBufferMac same;
  // The first format is the server's, the second the one the pixels are stored in.
  same.setPF(Native(), Native());
  same.setSize(4, 2);
  const uint32_t row[4] = {0x00123456, 0x00FF0000, 0x0000FF00, 0x000000FF};
  // The target is row 1, not row 0, so a wrong row offset shows up too. The rectangle's right and
  // bottom edges are exclusive.
  same.imageRect(rfb::Rect(0, 1, 4, 2), row, 0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(StoredAt(same, x, 1), row[x]);

  // 5-6-5 from the server.
  PixelBufferMac packed;
  packed.setPF(Rgb565(), Native());
  packed.setSize(4, 1);
  const uint16_t in[4] = {0xF800, 0x001F, 0x07E0, 0x0000};
  packed.imageRect(rfb::Rect(0, 0, 4, 1), in, 0);
  // The top byte carries no colour at depth 24, so it is masked off. Full 5-bit red (31) must
  // become 255; a bare shift left by 3 would give 248.
  EXPECT_EQ(StoredAt(packed, 0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(StoredAt(packed, 1, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(StoredAt(packed, 2, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(StoredAt(packed, 3, 0) & 0xFFFFFF, 0u);
  // The fill colour is given in the server's format and converted like image data: 0x001F is
  // stored as 0x0000FF.
  packed.fillRect(rfb::Rect(0, 0, 1, 1), 0x001F);
  EXPECT_EQ(StoredAt(packed, 0, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST(NativeViewBuffer, GrowingKeepsThePictureTopLeftAndAFormatChangeClearsIt) {
  Recorder().Listen("PixerBufferMem");
  PixelBufferMac buffer;
  buffer.setPF(Native(), Native());
  buffer.setSize(800, 600);
  buffer.fillRect(rfb::Rect(0, 0, 800, 600), 0x00ABCDEF);
  // The row length changes from 800 to 1024 pixels, so the old rows have to move one by one. Pixel
  // (799, 599) would be wrong after a flat copy; the three zero checks cover the new right strip,
  // bottom strip and corner.
  buffer.setSize(1024, 768);
  EXPECT_EQ(StoredAt(buffer, 0, 0), 0x00ABCDEFu);
  EXPECT_EQ(StoredAt(buffer, 799, 599), 0x00ABCDEFu);
  EXPECT_EQ(StoredAt(buffer, 800, 0), 0u);
  EXPECT_EQ(StoredAt(buffer, 0, 600), 0u);
  EXPECT_EQ(StoredAt(buffer, 1023, 767), 0u);

  const int before = Recorder().Count("size unchanged by setSize()");
  buffer.setSize(1024, 768);
  EXPECT_EQ(Recorder().Count("size unchanged by setSize()"), before + 1);
  EXPECT_EQ(StoredAt(buffer, 0, 0), 0x00ABCDEFu);

  // A new output format starts from black at the same size.
  buffer.setPF(Native(), rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 0, 8, 16));
  // Red and blue have swapped places in the new format, so the old pixels would show wrong
  // colours; the size stays and the contents go.
  EXPECT_EQ(buffer.width(), 1024);
  EXPECT_EQ(StoredAt(buffer, 0, 0), 0u);
}

TEST(NativeViewBridge, TheSameVideoFormatTwiceSendsNothingAndAZeroSizeIsRefused) {
  Recorder().Listen("CViewRenderMac");
  vncview::mac::CViewRenderMac render;
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = 1280;
  format.biHeight = 720;
  format.biBitCount = 32;
  const int sets = Recorder().Count("Set render video input format,width = 1280");
  EXPECT_TRUE(render.SetVideoFormat(&format));
  EXPECT_EQ(Recorder().Count("Set render video input format,width = 1280"), sets + 1);
  const int unchanged = Recorder().Count("format unchanged");
  EXPECT_TRUE(render.SetVideoFormat(&format));
  EXPECT_EQ(Recorder().Count("format unchanged"), unchanged + 1);
  // The repeated format is answered with true, yet no second "Set render" line appears: the call
  // stops at the comparison.
  EXPECT_EQ(Recorder().Count("Set render video input format,width = 1280"), sets + 1);

  // A refused format must not overwrite the accepted one, so the width read back is still 1280.
  BITMAPINFOHEADER zero = format;
  zero.biWidth = 0;
  EXPECT_FALSE(render.SetVideoFormat(&zero));
  EXPECT_TRUE(Recorder().Saw("CViewRenderMac::SetVideoFormat failed,invalid input format."));
  BITMAPINFOHEADER kept{};
  render.GetVideoFormat(&kept);
  EXPECT_EQ(kept.biWidth, 1280);
}

TEST(NativeViewWindow, WithoutADisplayTheWindowKeepsItsBufferAndShowsNothing) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  {
    // The second argument is a made-up address: it may be stored or compared but not dereferenced.
    // The enclosing block destroys the window before DISPLAY is put back.
    vncview::mac::CViewWindowMac window(nullptr, reinterpret_cast<void*>(uintptr_t(0x1234)));
    EXPECT_EQ(window.Renderer().view(), nullptr);
    window.setPF(Rgb565());
    window.setSize(64, 32);
    const std::vector<uint16_t> pixels(64 * 32, 0xF800);
    window.imageRect(rfb::Rect(0, 0, 64, 32), pixels.data(), 0);
    // The rectangle starts inside the 64 x 32 buffer and runs past its right and bottom edges.
    window.fillRect(rfb::Rect(60, 30, 80, 40), 0x001F);  // outside: dropped
    window.present();
    uint32_t a = 0, b = 0;
    EXPECT_FALSE(window.viewSizeChanged(&a, &b));
    EXPECT_EQ(window.FrameBuffer().width(), 64);
  }
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(NativeViewErrors, GlErrorsHaveTheirNames) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  const Case cases[] = {{0x0500, "GL_INVALID_ENUM"},
                        {0x0501, "GL_INVALID_VALUE"},
                        {0x0502, "GL_INVALID_OPERATION"},
                        {0x0505, "GL_OUT_OF_MEMORY"},
                        {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
                        {0x0503, "(ERROR: Unknown Error Enum)"}};
  // 0x0503 lies between listed codes and still gets the fallback text, so the lookup goes by
  // single code and not by range.
  for (const Case& c : cases) EXPECT_STREQ(vncview::mac::GlErrorName(c.code), c.name);
}

}  // namespace
