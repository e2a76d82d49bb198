/*
 * Converts each decoded picture to 32-bit BGRA and passes it to a MacRenderView for drawing. Open
 * must come first, since it sets the output format and makes the view; SetFormat then prepares the
 * converter and its buffer, and Draw uses both for each picture. Pictures already in the output
 * format skip the converter and the buffer. Close releases the view, buffer and converter and
 * clears both formats.
 */
#include "Sonvix/WVideo/Render/VideoRenderMac.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/Render/ViewRenderMacWrap.h"
#include "Sonvix/WVideo/WVideo.h"

namespace wvideo {

namespace {

constexpr uint32_t kBitfields = 3;

// BITMAPINFOHEADER keeps the rows of these RGB kinds bottom first when the height is positive;
// other formats, BGRA included, count as top-down here.
bool BottomUpRgb(uint32_t compression) {
  return compression == WVideo::FOURCC_RGB || compression == kBitfields || compression == WVideo::FOURCC_RGB5 ||
         compression == WVideo::FOURCC_RGB6;
}

RenderBase* MakeMacRender() { return new CVideoRenderMac(); }

}  // namespace

void InstallPlatformRender() { SetPlatformRenderFactory(MakeMacRender); }

CVideoRenderMac::CVideoRenderMac() = default;

CVideoRenderMac::~CVideoRenderMac() {
  m_view.reset();
  TImage_Convert_Destroy(&m_converter);
  std::free(m_buffer);
}

bool CVideoRenderMac::Converts() const {
  return m_format.biCompression != m_outFormat.biCompression || m_format.biBitCount != m_outFormat.biBitCount;
}

bool CVideoRenderMac::Open(void* window) {
  // I420 is a provisional input format until SetFormat supplies the real one; width and height are
  // not touched here.
  m_format.biSize = 40;
  m_format.biPlanes = 1;
  m_format.biBitCount = 12;
  m_format.biCompression = WVideo::FOURCC_I420;
  m_outFormat.biSize = 40;
  m_outFormat.biPlanes = 1;
  m_outFormat.biBitCount = 32;
  m_outFormat.biCompression = WVideo::FOURCC_BGRA;
  m_window = window;
  // A second Open keeps the existing surface and moves it to the new window.
  if (m_view) {
    MacRenderView_SetParent(m_view.get(), window);
  } else {
    m_view = std::make_unique<MacRenderView>();
    MacRenderView_Create(m_view.get(), window);
  }
  return true;
}

bool CVideoRenderMac::SetFormat(const BITMAPINFOHEADER* format) {
  if (!format || format->biWidth == 0 || format->biHeight == 0) return false;
  if (std::memcmp(format, &m_format, sizeof m_format) == 0) return true;
  const uint64_t outputSize = uint64_t(std::abs(int64_t(format->biWidth))) *
                              uint64_t(std::abs(int64_t(format->biHeight))) * m_outFormat.biBitCount / 8;
  // A size the 32-bit picture length cannot carry would wrap the buffer's size.
  if (outputSize > UINT32_MAX) return false;
  TImage_Convert_Destroy(&m_converter);
  m_outFormat.biWidth = format->biWidth;
  m_outFormat.biHeight = format->biHeight;
  m_outFormat.biSizeImage = uint32_t(outputSize);
  const bool converts =
      format->biCompression != m_outFormat.biCompression || format->biBitCount != m_outFormat.biBitCount;
  if (converts) {
    m_converter = TImage_Convert_Create();
    if (!m_converter) return false;
    // True when both sides have the same row order: I420 to BGRA compares false with false and
    // gives true, while bottom-up RGB to BGRA gives false.
    const bool vflip = BottomUpRgb(format->biCompression) == BottomUpRgb(m_outFormat.biCompression);
    if (!TImage_Convert_SetFormat(m_converter, format, &m_outFormat, vflip)) {
      TImage_Convert_Destroy(&m_converter);
      return false;
    }
    // The buffer only grows until Close: after 1920x1080 (8294400 bytes) a smaller picture reuses
    // it. Zeroing m_bufferSize keeps it in step with the null pointer if malloc fails.
    if (m_bufferSize < m_outFormat.biSizeImage) {
      std::free(m_buffer);
      m_bufferSize = 0;
      m_buffer = static_cast<uint8_t*>(std::malloc(m_outFormat.biSizeImage));
      if (!m_buffer) return false;
      m_bufferSize = m_outFormat.biSizeImage;
    }
  }
  // Stored last: after a failure m_format still holds the old format, so a retry with the new one
  // is not taken for a repeat by the comparison above.
  m_format = *format;
  WVideo_Log(__FILE__, __LINE__,
             "CVideoRenderMac: Set render video input format,width = %d,height = %d,bitcount = %d,compression = %u.\n",
             m_format.biWidth, m_format.biHeight, int(m_format.biBitCount), m_format.biCompression);
  return true;
}

void CVideoRenderMac::Draw(const uint8_t* picture, uint32_t length) {
  if (!picture || !m_view) {
    std::printf("CVideoRenderMac->Draw: pbData is NULL.\n");
    return;
  }
  if (length != m_format.biSizeImage) {
    WVideo_Log(__FILE__, __LINE__, "Draw input length not input nLength = %d,render biSizeImage = %d.\n", int(length),
               int(m_format.biSizeImage));
    return;
  }
  const uint8_t* out = picture;
  if (Converts()) {
    if (!m_converter || !m_buffer) return;
    // The integer division matters: 12 / 8 is 1, so I420 of width 640 gets a stride of 640, that
    // of its Y plane, while the output gets 4 * 640 = 2560.
    const int srcStride = m_format.biBitCount / 8 * m_format.biWidth;
    const int dstStride = m_outFormat.biBitCount / 8 * m_outFormat.biWidth;
    if (TImage_Convert_Process(m_converter, picture, length, srcStride, m_buffer, dstStride) != 0) return;
    out = m_buffer;
  }
  if (m_displayModeChanged) {
    MacRenderView_SetDisplayMode(m_view.get(), uint32_t(m_displayMode));
    m_displayModeChanged = false;
  }
  MacRenderView_Draw(m_view.get(), out, m_outFormat.biSizeImage, m_outFormat.biWidth, m_outFormat.biHeight);
}

void CVideoRenderMac::Close() {
  if (m_view) {
    MacRenderView_Destroy(m_view.get());
    m_view.reset();
  }
  std::free(m_buffer);
  m_buffer = nullptr;
  m_bufferSize = 0;
  TImage_Convert_Destroy(&m_converter);
  m_format = BITMAPINFOHEADER{};
  m_outFormat = BITMAPINFOHEADER{};
  m_window = nullptr;
}

void CVideoRenderMac::OnShow(bool show) { MacRenderView_Show(m_view.get(), show); }

void CVideoRenderMac::SetRenderPos(const RenderRect& rect) {
  // An empty or inverted rectangle leaves the surface where it was.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  MacRenderView_SetPos(m_view.get(), rect.left, rect.top, rect.right, rect.bottom);
}

void CVideoRenderMac::SetRenderWnd(void* window) {
  // Open puts the I420 defaults back into m_format, so the current format is copied first and set
  // again. If none was ever set, its zero width makes SetFormat refuse it and the defaults stay.
  const BITMAPINFOHEADER format = m_format;
  Open(window);
  SetFormat(&format);
}

// Only notes the change; the next picture that gets through Draw's checks carries it to the view.
void CVideoRenderMac::SetDisplayMode(int mode) {
  if (mode == m_displayMode) return;
  m_displayMode = mode;
  m_displayModeChanged = true;
}

void CVideoRenderMac::GetRenderRect(RenderRect* out) { GetWndRect(out); }

void CVideoRenderMac::GetWndRect(RenderRect* out) {
  if (!out || !m_window || !m_view) return;
  // These zeros are the result when the view cannot measure its window; with no window or view at
  // all, out is left untouched.
  int left = 0, top = 0, right = 0, bottom = 0;
  MacRenderView_GetViewRect(m_view.get(), &left, &top, &right, &bottom);
  *out = RenderRect{left, top, right, bottom};
}

void CVideoRenderMac::GetMonitorRect(RenderRect* out) {
  if (!out || !m_window || !m_view) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  MacRenderView_GetMonitorRect(&left, &top, &right, &bottom);
  *out = RenderRect{left, top, right, bottom};
}

void CVideoRenderMac::GetMonitorSize(double* width, double* height) {
  if (!width || !height || !m_window || !m_view) return;
  MacRenderView_GetMonitorSize(width, height);
}

void CVideoRenderMac::GetVideoOrg(int32_t* xy) {
  if (!xy) return;
  xy[0] = m_videoOrg[0];
  xy[1] = m_videoOrg[1];
}

void CVideoRenderMac::GetVideoOrg2(int64_t* out) {
  if (out) *out = m_videoOrg2;
}

}  // namespace wvideo
