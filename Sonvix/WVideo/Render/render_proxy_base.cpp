/*
 * Makes renders, writes pictures to BMP files and holds the settings that the concrete proxies
 * share. Settings such as the window and the display mode are stored under the render lock and
 * passed straight to the render; SetRender swaps the render object and hands the new one the
 * stored window and position. CalcRenderWinPos turns window, monitor and eye resolution into a
 * picture rectangle and publishes it under a second lock. SetRender calls it with the render lock
 * already held, so that lock has to let its own thread in again.
 */
#include "Sonvix/WVideo/Render/render_proxy_base.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/Render/null_render.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/iconfigcenter.h"

namespace wvideo {

namespace {

std::atomic<RenderFactoryHook> g_platformFactory{nullptr};

bool SameRect(const RenderRect& a, const RenderRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void SetPlatformRenderFactory(RenderFactoryHook hook) { g_platformFactory.store(hook); }

// The caller owns the result. Type 0 without a hook falls through to the null render; a hook's own
// result is passed on as it is, so it may be null, which SetRender checks for.
RenderBase* CreateRender(uint32_t type) {
  if (type == 1) return new CDecoderBuiltInRender();
  if (type == 0) {
    // The X11 render takes this place once it exists.
    if (RenderFactoryHook hook = g_platformFactory.load()) return hook();
  }
  return new CNullRender();
}

// Two formulas that part at 18 inches: a diagonal of 24 gives 24 * 8 / 4.9189, about 39.0, and one
// of 15 gives 1.2 to the power 14.6 plus 8, about 22.3.
double ViewingDistanceInches(double diagonal) {
  if (diagonal >= 18) return diagonal * 8 / 4.918893304316412;
  return std::pow(1.2, 0.6 * diagonal + 5.6) + 8;
}

bool WritePicFile(const uint8_t* picture, uint32_t length, const BITMAPINFOHEADER* format, const char* path) {
  if (!path || !picture || !format) return false;
  const int32_t width = format->biWidth;
  const int32_t height = format->biHeight < 0 ? -format->biHeight : format->biHeight;
  if (width <= 0 || height <= 0) return false;
  // The size comes with the picture; refuse one whose bytes cannot hold it before
  // allocating the output for it.
  if (uint64_t(length) * 8 < uint64_t(width) * uint64_t(height) * format->biBitCount) return false;
  // BMP rows start on 4-byte boundaries.
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  BITMAPINFOHEADER out{};
  out.biSize = 40;
  out.biWidth = width;
  out.biHeight = height;
  out.biPlanes = 1;
  out.biBitCount = 24;
  out.biCompression = 0;
  out.biSizeImage = stride * uint32_t(height);

  // The conversion comes before the file is opened, so a picture that cannot be converted neither
  // creates a file nor empties an existing one.
  void* converter = TImage_Convert_Create();
  if (!converter) return false;
  std::vector<uint8_t> pixels(out.biSizeImage);
  // The source stride uses whole bytes per pixel: for 12-bit planar pictures 12 / 8 is 1, which
  // gives the width, the row length of the Y plane.
  const bool converted = TImage_Convert_SetFormat(converter, format, &out, false) &&
                         TImage_Convert_Process(converter, picture, length, (format->biBitCount / 8) * width,
                                                pixels.data(), int(stride)) == 0;
  TImage_Convert_Destroy(&converter);
  if (!converted) return false;

  FILE* file = std::fopen(path, "wb");
  if (!file) {
    WVideo_Log(__FILE__, __LINE__, "ERR:WritePicFile: Open file [%s] failed.", path);
    return false;
  }
  std::vector<uint8_t> header;
  // The 14-byte file header goes out field by field, low byte first, because its 4-byte fields
  // start at offset 2 and a plain struct would be padded. The pixels follow both headers, at 14 +
  // 40 = 54.
  PutU16(header, 0x4D42);
  PutU32(header, out.biSizeImage + 54);
  PutU16(header, 0);
  PutU16(header, 0);
  PutU32(header, 54);
  header.resize(14 + 40);
  std::memcpy(header.data() + 14, &out, 40);
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                       std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  // fclose flushes what is still buffered, so a full disk may show only here and its result counts
  // too.
  return std::fclose(file) == 0 && written;
}

RenderProxyBase::RenderProxyBase(uint32_t renderId, void* window, const WBASE_NOTIFY* notify)
    : m_renderId(renderId), m_window(window) {
  if (notify) m_notify = *notify;
  if (IConfigCenter* config = WVideo_GetConfigCenter()) {
    int64_t value = 0;
    if (config->GetInt64("sonvix.video.display.visualres", &value)) {
      // Values outside 20 to 200 are pulled to the nearer end: 5 becomes 20, 500 becomes 200.
      m_visualRes = value < 20 ? 20 : value > 200 ? 200 : value;
    }
  }
  // Without a window no render is made, so m_render stays null and its users have to check it.
  if (window) {
    m_renderType = 0;
    m_render = CreateRender(0);
    m_render->Open(window);
    CalcRenderWinPos();
    m_renderCreated = true;
  }
}

RenderProxyBase::~RenderProxyBase() {
  if (m_renderCreated) {
    m_textWriter.Clear();
  }
  delete m_render;
  m_render = nullptr;
}

void RenderProxyBase::RaiseRenderEvent() {
  if (m_notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !m_notify.pCallback) return;
  m_notify.pCallback(m_notify.nMessage, kRenderEventFormat, m_renderId, 0, m_notify.nUserData, &m_notify);
}

void RenderProxyBase::Show(bool show) {
  // Stored before the lock is taken, so a drawing thread can see the change without waiting for
  // this call to get the lock.
  m_show.store(show);
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_render) m_render->OnShow(show);
}

void RenderProxyBase::SetDisplayMode(uint8_t mode) {
  WBASELIB::WAutoLock guard(&m_renderLock);
  m_displayMode = mode;
  if (m_render) m_render->SetDisplayMode(mode);
}

void RenderProxyBase::SetRenderWnd(void* window) {
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    if (window == m_window) return;
  }
  WVideo_Log(__FILE__, __LINE__, "SetRenderWnd: renderid[%d] Begin", m_renderId);
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    m_window = window;
    if (m_render) m_render->SetRenderWnd(window);
  }
  WVideo_Log(__FILE__, __LINE__, "SetRenderWnd: renderid[%d] End", m_renderId);
}

void RenderProxyBase::SetRawDataCallback(uint64_t user, RenderRawDataCallback data, RenderWindowSizeCallback size) {
  WBASELIB::WAutoLock guard(&m_renderLock);
  m_user = user;
  m_dataCallback = data;
  m_sizeCallback = size;
}

void RenderProxyBase::ShowText(const wchar_t* text) { m_textWriter.SetText(0, text, 0xFF8000, 0, 0, 0.1f); }

void RenderProxyBase::ShowText2(const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                                int32_t y) {
  ShowText3(0, text, colour, num, den, x, y);
}

// A zero denominator gives scale 0 instead of a division by zero; 1 over 10 gives the 0.1 that
// ShowText uses. ShowText and ShowText2 both write index 0, so each replaces the other's text.
void RenderProxyBase::ShowText3(int32_t index, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den,
                                int32_t x, int32_t y) {
  const float scale = den ? float(num) / float(den) : 0.0f;
  m_textWriter.SetText(index, text, colour, x, y, scale);
}

void RenderProxyBase::GetWndRect(RenderRect* out) {
  if (!out) return;
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_render) m_render->GetRenderRect(out);
}

void RenderProxyBase::GetRenderWinPos(RenderRect* out) {
  if (!out) return;
  WBASELIB::WAutoLock guard(&m_rectLock);
  *out = m_picRect;
}

bool RenderProxyBase::SetRenderRect(const RenderRect* rect) {
  if (!rect) return false;
  WBASELIB::WAutoLock guard(&m_renderLock);
  m_renderRect = *rect;
  // From now on CalcRenderWinPos starts from this rectangle and no longer asks the render for its
  // window.
  m_renderRectSet = true;
  return true;
}

// The position is kept as well as passed on, because SetRender has to give it to the next render.
void RenderProxyBase::SetRenderPos(const RenderRect* rect) {
  if (!rect) return;
  WBASELIB::WAutoLock guard(&m_renderLock);
  m_renderPos = *rect;
  m_renderPosSet = true;
  if (m_render) m_render->SetRenderPos(m_renderPos);
}

void RenderProxyBase::SetRender(uint32_t type) {
  if (type == m_renderType) return;
  m_renderType = type;
  WBASELIB::WAutoLock guard(&m_renderLock);
  if (m_render) {
    WVideo_Log(__FILE__, __LINE__, "SetRender: delete m_pRender.");
    delete m_render;
    m_render = nullptr;
  }
  m_render = CreateRender(type);
  if (!m_render) {
    m_renderType = 3;
    m_render = CreateRender(3);
  }
  // Open comes first, so the new render has its window before it is given a position inside it.
  m_render->Open(m_window);
  if (m_renderPosSet) m_render->SetRenderPos(m_renderPos);
  CalcRenderWinPos();
}

void RenderProxyBase::CalcRenderWinPos() {
  // The caller's callback runs outside our locks.
  RenderWindowSizeCallback sizeCallback = nullptr;
  uint64_t user = 0;
  {
    WBASELIB::WAutoLock guard(&m_renderLock);
    sizeCallback = m_sizeCallback;
    user = m_user;
  }
  RenderRect candidate{};
  const bool haveCandidate = sizeCallback && sizeCallback(user, &candidate);

  WBASELIB::WAutoLock guard(&m_renderLock);

  RenderRect r{};
  if (m_renderRectSet) {
    r = m_renderRect;
  } else if (m_render) {
    RenderRect wnd{};
    m_render->GetWndRect(&wnd);
    // The monitor and distance work is done only when the window rectangle has changed; otherwise
    // the last result is used again.
    if (SameRect(wnd, m_lastWndRect)) {
      r = m_lastPicRect;
    } else {
      m_lastWndRect = wnd;
      r = wnd;
      const double w = wnd.right - wnd.left;
      const double h = wnd.bottom - wnd.top;
      RenderRect monitor{};
      double pw = 0;
      double ph = 0;
      if (w != 0 && h != 0) m_render->GetMonitorRect(&monitor);
      const double mw = monitor.right - monitor.left;
      const double mh = monitor.bottom - monitor.top;
      if (w != 0 && h != 0 && mw != 0) m_render->GetMonitorSize(&pw, &ph);
      if (w != 0 && h != 0 && mw != 0 && pw != 0 && ph != 0) {
        const double distance = ViewingDistanceInches(std::sqrt(pw * pw + ph * ph));
        // The resolution is turned into an angle; twice the tangent of its half, times the
        // distance, is the length it covers on the screen, and the inverse is the dots per inch
        // the eye can tell apart. A setting of 60 at 39.03 inches gives about 88.
        const double perInch = 1 / (2 * std::tan(double(m_visualRes) * 3.14159265 / 648000 * 0.5) * distance);
        // The window's share of the monitor in inches, times the dots per inch: 960 of 1920 pixels
        // on a screen 20.9 inches wide is 10.45 inches, at 88 per inch about 920.
        const double iw = w / mw * pw * perInch;
        const double ih = h / mh * ph * perInch;
        WVideo_Log(__FILE__, __LINE__,
                   "CalcRenderWinPos dbWndWidth[%f] dbWndHeight[%f] dbImageW[%f] dbImageH[%f]dbMonitorW[%f] "
                   "dbMonitorH[%f] dbDistance[%f]",
                   w, h, iw, ih, pw, ph, distance);
        // The computed size is used only when its area is smaller than the window's, so the
        // picture rectangle is never larger in area than the window here.
        const bool useImage = iw * ih < w * h;
        r.right = int32_t(wnd.left + (useImage ? iw : w));
        r.bottom = int32_t(wnd.top + (useImage ? ih : h));
      }
      m_lastPicRect = r;
    }
  }
  if (haveCandidate) {
    // The callback's rectangle wins only with a strictly larger area: 1280x720 replaces 640x360,
    // an equal one does not. The products are 64-bit so that large rectangles do not overflow.
    const int64_t candidateArea = int64_t(candidate.right - candidate.left) * (candidate.bottom - candidate.top);
    const int64_t area = int64_t(r.right - r.left) * (r.bottom - r.top);
    if (candidateArea > area) r = candidate;
  }
  WBASELIB::WAutoLock rectGuard(&m_rectLock);
  m_picRect = r;
}

// Scales the picture height, less the origin's y at both ends, by window height over render
// bottom: 720 high, origin 0, bottom 540 and window 600 give 800. A render that leaves its
// rectangles untouched, as the null render does, gives 0, and negative results become 0.
int RenderProxyBase::GetTextHeight(RenderBase* render) {
  if (!render) return 0;
  int32_t org[2] = {0, 0};
  render->GetVideoOrg(org);
  RenderRect renderRect{};
  RenderRect wnd{};
  render->GetRenderRect(&renderRect);
  render->GetWndRect(&wnd);
  if (renderRect.bottom == 0) return 0;
  float v = float(render->m_format.biHeight);
  v -= 2.0f * float(org[1]);
  v /= float(renderRect.bottom);
  v *= float(wnd.bottom - wnd.top);
  const int height = int(v);
  return height < 0 ? 0 : height;
}

}  // namespace wvideo
