#include "Sonvix/WVncMP/view/ViewWindowMem.h"

#include <cstring>

#include "Sonvix/WVideo/ImageConvert.h"
#include "rfb/LogWriter.h"

namespace vncview::mem {

namespace {
rfb::LogWriter memLog("CViewWindowMem");
constexpr uint32_t kRenderFourccI420 = 0x30323449;  // "I420"

bool SameRect(const VncViewRect& a, const VncViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

CVncVideoRenderMem::CVncVideoRenderMem() { Init(nullptr); }

CVncVideoRenderMem::~CVncVideoRenderMem() { TImage_Convert_Destroy(&m_converter); }

void CVncVideoRenderMem::Init(void* parent) {
  m_parent = parent;
  m_inFormat = BITMAPINFOHEADER{};
  m_outFormat = BITMAPINFOHEADER{};
  m_outFormat.biSize = 40;
  m_outFormat.biPlanes = 1;
  m_outFormat.biBitCount = 12;
  m_outFormat.biCompression = kRenderFourccI420;
}

void CVncVideoRenderMem::GetInputTemplate(BITMAPINFOHEADER* out) const {
  *out = m_outFormat;
  out->biPlanes = 1;
  out->biBitCount = 16;
  out->biCompression = 0;
}

bool CVncVideoRenderMem::GetOutputSize(int32_t* w, int32_t* h) const {
  *w = m_outFormat.biWidth;
  *h = m_outFormat.biHeight;
  return true;
}

bool CVncVideoRenderMem::SetVideoFormat(const BITMAPINFOHEADER* input) {
  if (!input || input->biWidth <= 0 || input->biHeight <= 0) {
    memLog.error("CVncVideoRenderMem::SetVideoFormat failed,invalid input format.");
    return false;
  }
  if (std::memcmp(input, &m_inFormat, sizeof m_inFormat) == 0) {
    memLog.info("CVncVideoRenderMem::SetVideoFormat,format unchanged.");
    return true;
  }
  TImage_Convert_Destroy(&m_converter);
  m_outFormat.biWidth = input->biWidth & ~1;
  m_outFormat.biHeight = input->biHeight & ~1;
  m_outFormat.biSizeImage = uint32_t(m_outFormat.biWidth) * uint32_t(m_outFormat.biHeight) * m_outFormat.biBitCount / 8;
  if (input->biCompression != m_outFormat.biCompression || input->biBitCount != m_outFormat.biBitCount ||
      input->biPlanes != m_outFormat.biPlanes) {
    m_converter = TImage_Convert_Create();
    if (!m_converter) {
      memLog.error("CVncVideoRenderMem::SetVideoFormat,TImage_Convert_Create failed.");
      return false;
    }
    // Flip set: the frame buffer's rows run top down.
    TImage_Convert_SetFormat(m_converter, input, &m_outFormat, true);
    memLog.info("TImage_Convert_SetFormat::SetVideoFormat,In compression = %u,bitcount = %d,render compression = "
                "%u,bitcount = %d.",
                input->biCompression, int(input->biBitCount), m_outFormat.biCompression, int(m_outFormat.biBitCount));
    if (!m_output || m_outputCapacity < m_outFormat.biSizeImage) {
      m_output.reset(new (std::nothrow) uint8_t[m_outFormat.biSizeImage]);
      m_outputCapacity = m_output ? m_outFormat.biSizeImage : 0;
      if (!m_output) {
        memLog.error("CVncVideoRenderMem::SetVideoFormat,aligned_malloc failed.");
        return false;
      }
    }
  }
  m_inFormat = *input;
  m_rect = VncViewRect{0, 0, m_outFormat.biWidth, m_outFormat.biHeight};
  memLog.info("Set render video input format,width = %d,height = %d,bitcount = %d,compression = %u.",
              int(input->biWidth), int(input->biHeight), int(input->biBitCount), input->biCompression);
  return true;
}

void CVncVideoRenderMem::Deliver(const uint8_t* pixels, VNCRenderSink* sink) {
  if (!pixels || m_outFormat.biWidth <= 0 || m_outFormat.biHeight <= 0) return;
  const bool convert = m_inFormat.biCompression != m_outFormat.biCompression ||
                       m_inFormat.biBitCount != m_outFormat.biBitCount;
  const uint8_t* out = pixels;
  if (convert) {
    if (!m_converter || !m_output) return;
    // Planar I420: the stride is that of the Y plane, one byte a pixel (bits x width / 8
    // would overrun the buffer by half).
    if (TImage_Convert_Process(m_converter, pixels, m_inFormat.biSizeImage, m_inFormat.biBitCount / 8 * m_inFormat.biWidth,
                               m_output.get(), m_outFormat.biWidth) != 0)
      return;
    out = m_output.get();
  }
  if (sink) sink->OnDecodedFrame(m_outFormat.biWidth, m_outFormat.biHeight, m_outFormat.biSizeImage, out);
}

void CVncVideoRenderMem::Reset(void* parent) {
  if (!parent) return;
  const BITMAPINFOHEADER remembered = m_inFormat;
  m_inFormat = BITMAPINFOHEADER{};
  Init(parent);
  SetVideoFormat(&remembered);
}

CViewWindowMem::CViewWindowMem(Callback* cb, void* parent, VNCRenderSink* sink)
    : m_cb(cb),
      m_parent(parent),
      m_fb(std::make_unique<PixerBufferMem>()),
      m_render(std::make_unique<CVncVideoRenderMem>()),
      m_sink(sink) {
  memLog.info("Construct CViewWindowMem object.");
}

CViewWindowMem::~CViewWindowMem() { memLog.info("Deconstruct CViewWindowMem object."); }

rfb::PixelFormat CViewWindowMem::getNativePF() { return NativeMemPF(); }

void CViewWindowMem::StartRenderer() {
  if (m_started) return;
  m_started = true;
  m_render->Init(m_parent);
  BITMAPINFOHEADER in;
  m_render->GetInputTemplate(&in);
  in.biWidth = m_storedW;
  in.biHeight = m_storedH;
  in.biSizeImage = uint32_t(in.biBitCount) * uint32_t(m_storedW) * uint32_t(m_storedH) / 8;
  m_render->SetVideoFormat(&in);
  m_render->SetRect(&m_storedRect);
  m_fb->setPF(m_fb->getInputPF(), getNativePF());
}

void CViewWindowMem::setPF(const rfb::PixelFormat& pf) {
  if (!m_started)
    m_fb->setInputPF(pf);
  else
    m_fb->setPF(pf, getNativePF());
}

void CViewWindowMem::setSize(int32_t w, int32_t h) {
  memLog.info("CViewWindowMem::setSize,w = %d,h = %d.", w, h);
  m_fb->setSize(w, h);
  if (!m_started) {
    m_storedW = w;
    m_storedH = h;
    return;
  }
  BITMAPINFOHEADER in = m_render->InputFormat();
  if (in.biSize == 0) m_render->GetInputTemplate(&in);
  in.biWidth = w;
  in.biHeight = h;
  in.biSizeImage = uint32_t(in.biBitCount) * uint32_t(w) * uint32_t(h) / 8;
  m_render->SetVideoFormat(&in);
}

void CViewWindowMem::fillRect(const rfb::Rect& r, uint32_t pix) {
  StartRenderer();
  m_fb->fillRect(r, pix);
}

void CViewWindowMem::imageRect(const rfb::Rect& r, const void* pixels, uint32_t) {
  StartRenderer();
  m_fb->imageRect(r, pixels, 0);
}

void CViewWindowMem::copyRect(const rfb::Rect& r, int32_t srcX, int32_t srcY) {
  StartRenderer();
  m_fb->copyRect(r, rfb::Point(r.tl.x - srcX, r.tl.y - srcY));
}

void CViewWindowMem::setViewRect(const VncViewRect* rect) {
  if (!rect) return;
  if (!m_started) {
    m_storedRect = *rect;
    return;
  }
  m_render->SetRect(rect);
  Deliver();
}

void CViewWindowMem::getViewRect(VncViewRect* out) {
  if (!out) return;
  if (!m_started) {
    *out = m_storedRect;
    return;
  }
  int32_t w = 0, h = 0;
  m_render->GetOutputSize(&w, &h);
  *out = VncViewRect{0, 0, w, h};
}

void CViewWindowMem::setParent(void* parent) {
  if (parent == m_parent) return;
  m_parent = parent;
  m_render->Reset(parent);
  if (m_fb->hasPixels()) present();
}

void CViewWindowMem::getViewSize(int32_t* w, int32_t* h) {
  int32_t ow = 0, oh = 0;
  if (m_started) m_render->GetOutputSize(&ow, &oh);
  if (w) *w = ow;
  if (h) *h = oh;
}

bool CViewWindowMem::viewSizeChanged(uint32_t* viewSize, uint32_t* frameSize) {
  if (!m_started) return false;
  VncViewRect r;
  m_render->GetRect(&r);
  if (SameRect(r, m_lastReported)) return false;
  int32_t ow = 0, oh = 0;
  if (!m_render->GetOutputSize(&ow, &oh)) return false;
  m_lastReported = r;
  const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
  if (viewSize) *viewSize = uint32_t(ow) << 16 | uint32_t(oh);
  if (frameSize) *frameSize = uint32_t(rw) << 16 | (uint32_t(rh) & 0xFFFF);
  memLog.info("CViewWindowMem::View Size Changed,w = %d %d,h = %d %d.", ow, rw, oh, rh);
  return true;
}

void CViewWindowMem::Deliver() {
  if (!m_started || !m_fb->hasPixels()) return;
  // The renderer's input must describe the buffer as it is now.
  const BITMAPINFOHEADER& in = m_render->InputFormat();
  if (in.biWidth != m_fb->width() || in.biHeight != m_fb->height() || size_t(in.biSizeImage) > m_fb->byteSize()) return;
  m_render->Deliver(m_fb->pixels(), m_sink);
}

void CViewWindowMem::present() { Deliver(); }

}  // namespace vncview::mem
