#include "Sonvix/WVncMP/view/VNCViewConnection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "rdr/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/encodings.h"

namespace vncview {

namespace {
rfb::LogWriter connLog("VNCViewConnection");
constexpr uint32_t kPixelFormatRgba = 0x41424752;  // "RGBA"

#pragma pack(push, 1)
struct FrameDescriptor {
  int32_t width;
  int32_t height;
  uint32_t format;
  uint32_t zero1;
  uint32_t zero2;
  uint64_t pixels;
  uint32_t size;
  uint8_t reserved[30];
};
#pragma pack(pop)
static_assert(sizeof(FrameDescriptor) == 62);

void PutLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

CVNCViewConnection::CVNCViewConnection() {
  // The sharer's Video rectangles are this viewer's own encoding.
  cp.videoOptIn = true;
}

CVNCViewConnection::~CVNCViewConnection() { Close(""); }

uint32_t CVNCViewConnection::Now() const { return m_clock ? m_clock() : WBASELIB::WGetTickCount(); }

bool CVNCViewConnection::Start(vncmp::CVncMPMsgProcessor* processor) {
  m_processor = processor;
  m_socket = std::make_unique<vnchost::CVNCHostSocket>(processor, 0x800);
  connLog.info("server %s", m_socket->peerAddress().c_str());
  SetStreams(m_socket->HostIn(), m_socket->HostOut());
  AddSecType(1);
  InitialiseProtocol();
  m_firstFramePending = true;
  return true;
}

bool CVNCViewConnection::ProcessData(const uint8_t* data, uint32_t length) {
  if (!m_socket || !data) return true;
  vnchost::CVNCHostInStream* in = m_socket->HostIn();
  in->SetData(data, length);
  while (in->HasData()) {
    const uint32_t before = in->Consumed();
    processMsg();
    if (in->Consumed() == before) {
      connLog.error("VNCViewConnection Exception,processMsg failed,datalen = %d,current pos = %d.", int(length),
                    int(before));
      break;
    }
  }
  return true;
}

void CVNCViewConnection::Close(const char* reason) {
  if (reason && *reason) connLog.info("close,reason = %s.", reason);
  if (m_socket) {
    m_socket->shutdown();
    SetStreams(nullptr, nullptr);
    m_socket.reset();
  }
  std::vector<uint8_t>().swap(m_rawRect);
}

void CVNCViewConnection::ChangeToInvalidState() {
  setState(Invalid);
  connLog.info("ChangeToInvalidState");
}

void CVNCViewConnection::SetFrameCallback(void* context, VNCFrameCallback callback) {
  std::lock_guard<std::mutex> hold(m_shareLock);
  m_frameContext = context;
  m_frameCallback = callback;
}

rfb::CSecurity* CVNCViewConnection::CreateSecurity(int secType) {
  if (secType == 1) return new rfb::CSecurityNone();
  throw rdr::Exception("Unsupported secType?");
}

void CVNCViewConnection::FinishSecurity() {
  setState(Initialisation);
  setReader(std::make_unique<CVNCClientMsgReader>(this, getInStream(), this));
  setWriter(std::make_unique<CVNCClientMsgWriter>(&cp, getOutStream()));
  connLog.info("Authentication success!.");
  OnAuthenticated();
  getWriter()->writeClientInit(shared);
}

void CVNCViewConnection::SetDesktopSize(int w, int h) {
  connLog.info("setDesktopSize %dx%d.", w, h);
  // The sharer's numbers size the window's frame buffer: bound what they make us hold.
  if (int64_t(w) * int64_t(h) > kMaxDesktopPixels) throw rdr::BadDataException("Desktop too big");
  if (m_window) m_window->setSize(w, h);
  rfb::CConnection::SetDesktopSize(w, h);
}

void CVNCViewConnection::SetCursor(int w, int h, const rfb::Point& hotspot, void* data, void* mask) {
  if (m_window) m_window->setCursor(w, h, hotspot, data, mask);
}

void CVNCViewConnection::SetName(const char* name) {
  if (m_window) m_window->setName(name);
  m_desktopName = name ? name : "";
  rfb::CConnection::SetName(name);
}

void CVNCViewConnection::serverInit() {
  rfb::CConnection::serverInit();
  if (m_window) {
    m_window->setName(m_desktopName.c_str());
    m_window->setSize(cp.width, cp.height);
    m_window->setPF(cp.pixelFormat);
    VncViewState config;
    {
      std::lock_guard<std::mutex> hold(m_shareLock);
      config = m_config;
    }
    if (config.pWindow) m_window->setViewRect(&config.rcView);
    m_window->setAutoScroll(config.bEnableMouseAutoScroll != 0);
    m_window->setZoomPercent(config.nZoomPercent);
    m_window->setRefreshInterval(200);
    m_window->setViewOption(int8_t(config.bViewFlag));
  }
  connLog.info("requesting initial update.");
}

bool CVNCViewConnection::BeginRect(const rfb::Rect& r, int encoding) {
  if (encoding != rfb::encodingVideo) return true;
  rdr::InStream* in = getInStream();
  // Look ahead at the body: u32 length N (data plus the type byte), then the type byte.
  if (size_t(in->end - in->ptr) < 5) return false;
  const rdr::U8* p = in->ptr;
  const uint32_t n = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  if (n < 2) return false;
  const uint8_t type = p[4];
  const uint32_t codec = type >> 4;
  const bool key = (type & 15) != 0;
  if (m_firstFramePending && key && m_processor) m_processor->OnKeyFrameArrived();
  if (m_mode != 1) return true;
  // Mode 1: the data goes on undecoded, when the body holds it all.
  if (size_t(n) - 1 <= size_t(in->end - in->ptr) - 5 && m_sink)
    m_sink->OnEncodedFrame(p + 5, n - 1, r.width(), r.height(), Now(), codec, key);
  return false;
}

void CVNCViewConnection::setColourMapEntries(int first, int count, rdr::U16* rgbs) {
  connLog.info("setColourMapEntries: first=%d, count=%d.", first, count);
  if (!m_window) return;
  for (int i = 0; i < count; ++i) m_window->setColour(first + i, rgbs[i * 3], rgbs[i * 3 + 1], rgbs[i * 3 + 2]);
  m_window->refreshColourMap(first, count);
}

void CVNCViewConnection::ServerCutText(const char* text, int length) {
  bool accept = false;
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    accept = m_config.bServerCutText != 0;
  }
  if (accept && m_window) m_window->serverCutText(text, length);
}

void CVNCViewConnection::fillRect(const rfb::Rect& r, rdr::U32 pix) {
  if (m_window) m_window->fillRect(r, pix);
}

void CVNCViewConnection::copyRect(const rfb::Rect& r, int srcX, int srcY) {
  if (m_window) m_window->copyRect(r, srcX, srcY);
}

void CVNCViewConnection::imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo& info) {
  if (m_lagging) return;
  if (m_window) m_window->imageRect(r, pixels, info.encoding);
  if (m_mode == 0 && info.encoding == rdr::U32(rfb::encodingVideo) && m_window) {
    void* context = nullptr;
    VNCFrameCallback callback = nullptr;
    {
      std::lock_guard<std::mutex> hold(m_shareLock);
      context = m_frameContext;
      callback = m_frameCallback;
    }
    rfb::PixelBuffer* pb = callback ? m_window->getPixelBuffer() : nullptr;
    if (pb) {
      int stride = 0;
      const uint8_t* px = pb->getPixelsR(pb->getRect(), &stride);
      FrameDescriptor d{};
      d.width = pb->getRect().width();
      d.height = pb->getRect().height();
      d.format = kPixelFormatRgba;
      d.pixels = uint64_t(reinterpret_cast<uintptr_t>(px));
      d.size = uint32_t(pb->getPF().bpp / 8) * uint32_t(d.height) * uint32_t(stride);
      callback(context, &d);
    }
  }
  if (m_firstFramePending && m_processor) {
    m_processor->OnFirstFrameDrawn();
    m_firstFramePending = false;
  }
  if (info.encoding == rdr::U32(rfb::encodingVideo)) {
    AddReceived(r.width(), r.height(), info.length);
  } else if (info.encoding == rdr::U32(rfb::encodingTight)) {
    std::lock_guard<std::mutex> hold(m_shareLock);
    m_statBytes += info.length;
  }
  if (m_mode == 1 && info.encoding == rdr::U32(rfb::encodingTight) && m_sink) {
    const size_t bpp = size_t(cp.pixelFormat.bpp / 8);
    const size_t bytes = size_t(r.width()) * size_t(r.height()) * bpp;
    const size_t total = kRawRectHeader + bytes;
    if (m_rawRect.size() < total) m_rawRect.resize(total);
    uint8_t* rec = m_rawRect.data();
    rec[0] = 1;
    PutLE(rec + 1, uint32_t(r.tl.x), 2);
    PutLE(rec + 3, uint32_t(r.tl.y), 2);
    PutLE(rec + 5, uint32_t(r.width()), 2);
    PutLE(rec + 7, uint32_t(r.height()), 2);
    PutLE(rec + 9, kPixelFormatRgba, 4);
    PutLE(rec + 13, Now(), 4);
    rec[17] = 0;
    std::memcpy(rec + kRawRectHeader, pixels, bytes);
    m_sink->OnRawRect(rec, uint32_t(total));
  }
}

void CVNCViewConnection::FramebufferUpdateEnd() {
  AddUpdateInterval();
  if (!m_window) return;
  m_window->framebufferUpdateEnd();
  if (!m_lagging) m_window->present();
}

void CVNCViewConnection::serverPixelFormat(const rfb::PixelFormat& pf) {
  if (!m_window) {
    cp.setPF(pf);
    return;
  }
  m_window->setPF(pf);
  char text[256];
  m_window->getPF().Print(text, sizeof text);
  connLog.info("Using pixel format %s.", text);
  cp.setPF(m_window->getPF());
  // A colour map holds at most 256 entries, whatever depth the sharer names.
  const rfb::PixelFormat native = m_window->getNativePF();
  if (!native.trueColour) m_window->refreshColourMap(0, 1 << std::clamp(native.depth, 0, 8));
}

void CVNCViewConnection::ApplyViewConfig(const VncViewState& config, int32_t mode, VNCRenderSink* sink) {
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    m_prevConfig = m_config;
    m_config = config;
  }
  m_mode = mode;
  m_sink = sink;
  if (m_window) m_window->setInputMode(config.bSendKeyboardEvent != 0, mode);
}

void CVNCViewConnection::ApplyWindowConfig() {
  if (!m_window) return;
  VncViewState config;
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    config = m_config;
  }
  if (config.pWindow != m_prevConfig.pWindow) m_window->setParent(config.pWindow);
  if (config.pWindow) m_window->setViewRect(&config.rcView);
  m_window->setAutoScroll(config.bEnableMouseAutoScroll != 0);
  m_window->setZoomPercent(config.nZoomPercent);
  m_window->setViewOption(int8_t(config.bViewFlag));
}

void CVNCViewConnection::GetViewConfig(VncViewState* out) {
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    *out = m_config;
  }
  // The window belongs to the worker, so no handle is handed out here: the memory and
  // null windows have none to give.
  out->pView = nullptr;
}

void CVNCViewConnection::GetScreenInfo(VNCScreenInfo* out) {
  std::lock_guard<std::mutex> hold(m_shareLock);
  out->nFrameRate = m_frameRate;
  out->nBitRate = m_bitRate;
  out->nWidth = m_width;
  out->nHeight = m_height;
}

bool CVNCViewConnection::ViewSizeChanged(uint32_t* viewSize, uint32_t* frameSize) {
  return m_window ? m_window->viewSizeChanged(viewSize, frameSize) : false;
}

void CVNCViewConnection::SendKey(uint32_t key, bool down) {
  bool allowed;
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    allowed = m_config.bSendKeyboardEvent != 0;
  }
  if (!allowed || state() != Normal || !getWriter()) return;
  try {
    getWriter()->KeyEvent(key, down);
  } catch (const rdr::Exception& e) {
    connLog.error("Key Event Error = %s.", e.str());
  }
}

void CVNCViewConnection::SendPointer(int x, int y, int buttonMask) {
  bool allowed;
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    allowed = m_config.bSendPointerEvent != 0;
  }
  if (!allowed || state() != Normal || !getWriter()) return;
  try {
    getWriter()->PointerEvent(rfb::Point(x, y), buttonMask);
  } catch (const rdr::Exception& e) {
    connLog.error("Point Event Error = %s.", e.str());
  }
}

void CVNCViewConnection::SendCutText(const char* text, int length) {
  bool allowed;
  {
    std::lock_guard<std::mutex> hold(m_shareLock);
    allowed = m_config.bSendClipboard != 0;
  }
  if (!allowed || state() != Normal || !getWriter()) return;
  try {
    getWriter()->ClientCutText(text, length);
  } catch (const rdr::Exception& e) {
    connLog.error("Client Cut Text Event Error = %s.", e.str());
  }
}

void CVNCViewConnection::AddReceived(int width, int height, uint32_t bytes) {
  const uint32_t now = Now();
  std::lock_guard<std::mutex> hold(m_shareLock);
  if (!m_statStarted) {
    m_statStarted = true;
    m_statStart = now;
  }
  m_statBytes += bytes;
  ++m_statFrames;
  const uint32_t elapsed = now - m_statStart;
  if (elapsed >= 2000) {
    m_bitRate = uint32_t(uint64_t(m_statBytes) * 8000 / elapsed);
    m_frameRate = uint32_t(uint64_t(m_statFrames) * 1000 / elapsed);
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    m_statStart = now;
    m_statBytes = 0;
    m_statFrames = 0;
  }
}

void CVNCViewConnection::AddUpdateInterval() {
  const uint32_t now = Now();
  if (!m_intervalStarted) {
    m_intervalStarted = true;
    m_intervalStart = now;
  }
  if (!m_intervals.empty()) m_intervals.back() = now - m_intervals.back();
  m_intervals.push_back(now);
  const uint32_t elapsed = now - m_intervalStart;
  if (elapsed < 5000) return;
  const size_t finished = m_intervals.size();
  m_intervals.pop_back();
  const double rate = double(finished) * 1000.0 / double(elapsed);
  double var = 0;
  if (!m_intervals.empty()) {
    double mean = 0;
    for (uint32_t v : m_intervals) mean += v;
    mean /= double(m_intervals.size());
    double sum = 0;
    for (uint32_t v : m_intervals) sum += (v - mean) * (v - mean);
    var = std::sqrt(sum / double(m_intervals.size()));
  }
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "rcvframeinf");
  json.AddDouble("framerate", rate);
  json.AddDouble("framevar", var);
  json.EndObject();
  connLog.write(2, "%s", json.ToString());
  m_intervals.clear();
  m_intervalStart = now;
}

}  // namespace vncview
