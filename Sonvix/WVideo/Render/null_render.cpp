/*
 * Lets a decoder that shows its own pictures stand in as a render: drawing, window and rectangle
 * requests become decoder parameters or calls through a reserved slot of the codec descriptor. The
 * owning proxy sets m_decoder after it has made the render, and a request that comes earlier is
 * dropped.
 */
#include "Sonvix/WVideo/Render/null_render.h"

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/WVideo.h"

namespace wvideo {

namespace {

// The descriptor's reserved operations: [1] display mode, [2] window.
using ReservedModeOp = void (*)(void* codec, int mode);
using ReservedWindowOp = void (*)(void* codec, void* window);

}  // namespace

bool CDecoderBuiltInRender::SetDecoderParam(uint32_t id, void* value) {
  if (!m_decoder || !m_decoder->desc || !m_decoder->codec || !m_decoder->desc->SetDecoderParam) return false;
  return m_decoder->desc->SetDecoderParam(m_decoder->codec, id, value);
}

// The picture passed in is ignored, since the decoder draws what it decoded itself.
void CDecoderBuiltInRender::Draw(const uint8_t*, uint32_t) { SetDecoderParam(100, nullptr); }

bool CDecoderBuiltInRender::SetFormat(const BITMAPINFOHEADER* format) {
  if (format) m_format = *format;
  return true;
}

// The window is remembered even when no decoder can take it yet; null leaves the earlier one in
// place.
void CDecoderBuiltInRender::SetRenderWnd(void* window) {
  if (!window) return;
  m_window = window;
  WVideo_Log(__FILE__, __LINE__, "SetRenderWnd hwnd=[%p]", window);
  if (!m_decoder || !m_decoder->desc || !m_decoder->codec || !m_decoder->desc->reserved[2]) return;
  reinterpret_cast<ReservedWindowOp>(m_decoder->desc->reserved[2])(m_decoder->codec, window);
}

void CDecoderBuiltInRender::SetDisplayMode(int mode) {
  if (!m_decoder || !m_decoder->desc || !m_decoder->codec || !m_decoder->desc->reserved[1]) return;
  reinterpret_cast<ReservedModeOp>(m_decoder->desc->reserved[1])(m_decoder->codec, mode);
}

void CDecoderBuiltInRender::GetRenderRect(RenderRect* out) { SetDecoderParam(2, out); }

void CDecoderBuiltInRender::GetWndRect(RenderRect* out) { SetDecoderParam(1, out); }

void CDecoderBuiltInRender::GetMonitorRect(RenderRect* out) {
  if (out) *out = RenderRect{0, 0, 1920, 1080};
}

// With 0 for both sides CalcRenderWinPos skips the viewing-distance step and keeps the whole
// window.
void CDecoderBuiltInRender::GetMonitorSize(double* width, double* height) {
  if (!width || !height) return;
  *width = 0;
  *height = 0;
}

}  // namespace wvideo
