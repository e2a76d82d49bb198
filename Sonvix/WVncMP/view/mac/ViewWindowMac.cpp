/*
 * Collects the desktop's rectangles in a pixel buffer and shows whole frames from it. fillRect,
 * imageRect and copyRect change only the buffer; present and ApplyRect put it on screen through
 * ShowFrame. SetupCheck works in two steps: the constructor's call makes the view, and the first
 * drawing call applies the size and rectangle noted by then. With automatic fitting on,
 * viewSizeChanged also applies the fitted rectangle whenever it differs from the last one seen.
 */
#include "Sonvix/WVncMP/view/mac/ViewWindowMac.h"

#include "rfb/LogWriter.h"

namespace vncview::mac {

namespace {
rfb::LogWriter macLog("CViewWindowMac");

// The position of the lowest set bit: 0xF800 gives 11. An empty mask gives 0.
int LowBit(uint32_t mask) {
  int i = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++i;
  }
  return i;
}

// The position of the highest set bit: 0xFFFF gives 15. An empty mask gives -1, so the caller's +
// 1 yields 0.
int HighBit(uint32_t mask) {
  int i = -1;
  while (mask) {
    mask >>= 1;
    ++i;
  }
  return i;
}

VncRect ToRect(const VncViewRect& r) { return VncRect{r.left, r.top, r.right, r.bottom}; }
}  // namespace

rfb::PixelFormat NativePFFromFormat(const BITMAPINFOHEADER& format) {
  rfb::PixelFormat pf;
  int bpp = format.biBitCount;
  pf.bigEndian = false;
  pf.trueColour = format.biBitCount > 8;
  // At 8 bits or fewer there are no colour masks; shifts and maxima stay at their defaults.
  if (format.biBitCount <= 8) {
    pf.depth = format.biBitCount;
    pf.bpp = 8;
    return pf;
  }
  uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
  if (format.biCompression == 0 || format.biCompression == 3) {
    if (format.biBitCount == 15) {
      red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else if (format.biBitCount == 16) {
      red = 0xF800, green = 0x07E0, blue = 0x001F;
    }
  }
  // For 16 bits, red 0xF800 gives shift 11 and maximum 31, green 0x07E0 shift 5 and maximum 63,
  // blue shift 0 and maximum 31, and the depth is 16.
  pf.redShift = LowBit(red);
  pf.greenShift = LowBit(green);
  pf.blueShift = LowBit(blue);
  pf.redMax = int(red >> pf.redShift);
  pf.greenMax = int(green >> pf.greenShift);
  pf.blueMax = int(blue >> pf.blueShift);
  pf.depth = HighBit(red | green | blue) + 1;
  // A pixel must hold its whole depth. With 16 bits and a compression other than 0 or 3 the wide
  // masks stay, so the depth of 24 raises the pixel to 32 bits.
  if (pf.depth > bpp) bpp = pf.depth;
  pf.bpp = bpp <= 16 ? 16 : 32;
  return pf;
}

CViewWindowMac::CViewWindowMac(Callback* cb, void* parent)
    : m_cb(cb), m_parent(parent), m_buffer(std::make_unique<PixelBufferMac>()),
      m_render(std::make_unique<CViewRenderMac>()) {
  SetupCheck();
  // Frames are kept in the native format from the start, whatever comes first.
  SetBufferPF(m_buffer->getInputPF());
  macLog.info("Construct CViewWindowIOS object.\n");
}

CViewWindowMac::~CViewWindowMac() {
  // The view goes first: once it is gone no input can reach the callback.
  m_render->Destroy();
  m_render.reset();
  m_buffer.reset();
  macLog.info("Deconstruct CViewWindowMac object.\n");
}

void CViewWindowMac::SetupCheck() {
  if (!m_renderCreated) {
    // Set before the attempt, so a failed creation is not repeated from here; Render has its own
    // retry.
    m_renderCreated = true;
    m_render->Create(m_parent);
    // This window's own callback: input on its view reaches only its viewer.
    Callback* cb = m_cb;
    // The handlers copy the pointer and run on the view's render thread, so the callback object
    // must outlive the view and accept calls from that thread.
    m_render->SetCallback(
        [cb](uint32_t keysym, bool down) {
          if (cb) cb->KeyEvent(keysym, down);
        },
        [cb](int x, int y, int mask) {
          if (cb) cb->PointerEvent(rfb::Point(x, y), mask);
        });
    return;
  }
  if (m_formatSet) return;
  m_formatSet = true;
  BITMAPINFOHEADER format{};
  // Starting from the render format keeps its depth and compression; only the sizes are replaced.
  m_render->GetVideoFormat(&format);
  format.biWidth = m_pendingW;
  format.biHeight = m_pendingH;
  format.biSizeImage = uint32_t(m_pendingW) * uint32_t(m_pendingH) * format.biBitCount / 8;
  m_render->SetVideoFormat(&format);
  m_render->SetDstRect(&m_pendingRect);
  SetBufferPF(m_buffer->getInputPF());
  if (m_autoFit) viewSizeChanged(nullptr, nullptr);
}

rfb::PixelFormat CViewWindowMac::getNativePF() {
  BITMAPINFOHEADER format{};
  m_render->GetVideoFormat(&format);
  return NativePFFromFormat(format);
}

void CViewWindowMac::setPF(const rfb::PixelFormat& pf) {
  if (m_renderCreated) {
    SetBufferPF(pf);
  } else {
    m_buffer->setInputPF(pf);
  }
}

void CViewWindowMac::SetBufferPF(const rfb::PixelFormat& in) {
  const rfb::PixelFormat out = getNativePF();
  // A renderer whose view was never made reports 0 bits, which NativePFFromFormat turns into a bpp
  // of 8.
  if (out.bpp <= 8) {
    // No view gave a format: the buffer keeps the one it has.
    macLog.debug("Invalid out pixel format,bpp = %d.", out.bpp);
    m_buffer->setInputPF(in);
    return;
  }
  m_buffer->setPF(in, out);
}

void CViewWindowMac::setSize(int32_t w, int32_t h) {
  m_buffer->setSize(w, h);
  if (m_renderCreated) {
    // The header is built the same way each time, so setting the same size again is recognised as
    // unchanged by SetVideoFormat. A zero width or height is refused there.
    BITMAPINFOHEADER format{};
    m_render->GetVideoFormat(&format);
    format.biWidth = w;
    format.biHeight = h;
    format.biSizeImage = uint32_t(w) * uint32_t(h) * format.biBitCount / 8;
    m_render->SetVideoFormat(&format);
  }
  // The size also stands for a set-up that has not run yet.
  m_pendingW = w;
  m_pendingH = h;
  macLog.info("CViewWindowMac::setSize,w = %d,h = %d.\n", w, h);
}

void CViewWindowMac::fillRect(const rfb::Rect& r, uint32_t pix) {
  SetupCheck();
  // A fill reaching outside the buffer is dropped whole, not clipped.
  if (!r.enclosed_by(m_buffer->getRect())) return;
  m_buffer->fillRect(r, pix);
}

void CViewWindowMac::imageRect(const rfb::Rect& r, const void* pixels, uint32_t) {
  SetupCheck();
  m_buffer->imageRect(r, pixels, 0);
}

void CViewWindowMac::copyRect(const rfb::Rect& r, int32_t srcX, int32_t srcY) {
  SetupCheck();
  // The buffer takes the offset from source to destination: a copy from x = 60 to x = 100 passes
  // 40.
  m_buffer->copyRect(r, rfb::Point(r.tl.x - srcX, r.tl.y - srcY));
}

void CViewWindowMac::ApplyRect(const VncRect& rect) {
  if (!m_renderCreated) {
    m_pendingRect = rect;
    return;
  }
  m_render->SetDstRect(&rect);
  // The rectangle alone repaints nothing, so the current frame is shown again.
  ShowFrame();
}

void CViewWindowMac::ShowFrame() {
  // The view reads a whole frame of the render format: the buffer must hold one.
  BITMAPINFOHEADER format{};
  m_render->GetVideoFormat(&format);
  // At 1920 x 1080 this is 8294400 bytes. Buffer and render format can differ in size, for
  // instance after SetVideoFormat refused a zero size, and then nothing is drawn.
  const uint64_t need = uint64_t(uint32_t(format.biWidth)) * uint64_t(uint32_t(format.biHeight)) * 4;
  if (!m_buffer->hasPixels() || m_buffer->getPF().bpp != 32 || m_buffer->width() != format.biWidth ||
      m_buffer->height() != format.biHeight || m_buffer->byteSize() < need)
    return;
  m_render->Render(m_buffer->pixels());
}

void CViewWindowMac::setViewRect(const VncViewRect* rect) {
  if (!rect) return;
  const VncRect r = ToRect(*rect);
  // An all-zero rectangle asks for automatic fitting. The flag is set before viewSizeChanged,
  // which reads it. ApplyRect then passes the zeros on, and FitDstRect puts the fitted rectangle
  // in their place once a frame size and a view exist.
  if (r == VncRect{}) {
    m_autoFit = true;
    viewSizeChanged(nullptr, nullptr);
  } else {
    m_autoFit = false;
  }
  ApplyRect(r);
}

void CViewWindowMac::getViewRect(VncViewRect* out) {
  VncRect r = m_pendingRect;
  if (m_renderCreated) m_render->GetDstRect(&r);
  out->left = r.left;
  out->top = r.top;
  out->right = r.right;
  out->bottom = r.bottom;
}

// Either pointer may be null; without a view both sizes are 0.
void CViewWindowMac::getViewSize(int32_t* w, int32_t* h) {
  int vw = 0, vh = 0;
  m_render->GetWindowSize(&vw, &vh);
  if (w) *w = vw;
  if (h) *h = vh;
}

// True once for each change of the fitted rectangle. That rectangle moves only when the renderer
// refits, so a window resize shows up here after the next rendered frame or a new format or
// rectangle.
bool CViewWindowMac::viewSizeChanged(uint32_t* windowSize, uint32_t* frameSize) {
  if (!m_renderCreated) return false;
  VncRect fitted;
  m_render->GetFittedRect(&fitted);
  if (fitted == m_lastFitted) return false;
  int ww = 0, wh = 0;
  // Leaves before m_lastFitted is updated, so the change is still reported by a later call.
  if (!m_render->GetWindowSize(&ww, &wh)) return false;
  m_lastFitted = fitted;
  BITMAPINFOHEADER format{};
  m_render->GetVideoFormat(&format);
  // Width goes in the high 16 bits and height in the low ones: 1280 x 720 gives 83886800.
  if (windowSize) *windowSize = uint32_t(ww) << 16 | uint32_t(wh);
  // The mask keeps a negative or oversized height from spilling into the width.
  if (frameSize) *frameSize = uint32_t(format.biWidth) << 16 | (uint32_t(format.biHeight) & 0xFFFF);
  if (m_autoFit) ApplyRect(fitted);
  macLog.info("CViewWindowMac::View Size Changed,w = %d %d,h = %d %d.\n", fitted.right - fitted.left, ww,
              fitted.bottom - fitted.top, wh);
  return true;
}

void CViewWindowMac::present() {
  if (m_renderCreated) ShowFrame();
}

}  // namespace vncview::mac
