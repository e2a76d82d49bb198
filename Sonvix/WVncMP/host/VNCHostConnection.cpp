#include "Sonvix/WVncMP/host/VNCHostConnection.h"

#include <vector>

#include "Sonvix/WVncMP/host/HostH264Buffer.h"
#include "Sonvix/WVncMP/host/VNCHostMsgReader.h"
#include "rfb/Cursor.h"
#include "rfb/LogWriter.h"
#include "rfb/VNCServerST.h"
#include "rfb/VideoEncoder.h"
#include "rfb/encodings.h"

namespace vnchost {

namespace {
rfb::LogWriter hostConnLog("VNCHostConnection");
}

CVNCHostConnection::CVNCHostConnection(rfb::VNCServerST* server_, CVNCHostSocket* sock_, HostH264Buffer* h264)
    : rfb::VNCSConnectionST(server_, sock_, true), m_sock(sock_), m_h264(h264) {
  // Nothing is offered until the host's configuration arrives.
  m_config.bUseCaptureBlt = 0;
  m_config.bUseCopyRect = 0;
  m_config.bPollConsoleWindows = 0;
  m_config.bSupportsLocalCursor = 0;
  m_config.bSupportsDesktopResize = 0;
  m_config.bShareSound = 0;
  // Every frame of this host is a Video rectangle once the encodings are set.
  cp.videoOptIn = true;
  ApplyRights(m_config);
}

CVNCHostConnection::~CVNCHostConnection() = default;

std::unique_ptr<rfb::SMsgReader> CVNCHostConnection::CreateReader(rdr::InStream* /*in*/) {
  return std::make_unique<CVNCHostMsgReader>(this, m_sock->HostIn(), &m_bPaced);
}

std::unique_ptr<rfb::SMsgWriterV3> CVNCHostConnection::CreateWriter(rdr::OutStream* /*out*/) {
  return std::make_unique<CVNCHostMsgWriter>(&cp, m_sock->HostOut());
}

uint64_t CVNCHostConnection::RefusedCount(CVNCHostMsgReader::Refused kind) {
  auto* hostReader = dynamic_cast<CVNCHostMsgReader*>(getReader());
  return hostReader ? hostReader->RefusedCount(kind) : 0;
}

void CVNCHostConnection::HandleClientInit(bool shared) {
  rfb::VNCSConnectionST::HandleClientInit(shared);
  if (state() != Normal) return;
  VncHostConfig config = m_config;
  ApplyHostConfig(config);
}

void CVNCHostConnection::FramebufferUpdateRequest(const rfb::Rect& r, bool incremental) {
  m_bKeyFrameDone = m_bKeyFrameDone && incremental;
  rfb::Rect clipped = r;
  if (rfb::PixelBuffer* fb = server->getPixelBuffer()) {
    const rfb::Rect fbRect = fb->getRect();
    if (clipped.br.x > fbRect.br.x) clipped.br.x = fbRect.br.x;
    if (clipped.br.y > fbRect.br.y) clipped.br.y = fbRect.br.y;
  }
  rfb::VNCSConnectionST::FramebufferUpdateRequest(clipped, incremental);
}

void CVNCHostConnection::HostUpdateRequest(const rfb::Rect& r, bool incremental) {
  struct DueForThisCall {
    bool& due;
    explicit DueForThisCall(bool& d) : due(d) { due = true; }
    ~DueForThisCall() { due = false; }
  } guard(m_bFrameDue);
  FramebufferUpdateRequest(r, incremental);
}

void CVNCHostConnection::ApplyRights(const VncHostConfig& config) {
  int flags = rfb::AccessView | rfb::AccessNoQuery;
  if (config.bAcceptKeyboardEvent) flags |= rfb::AccessKeyEvents;
  if (config.bAcceptPointerEvent) flags |= rfb::AccessPtrEvents;
  if (config.bAcceptClipboard) flags |= rfb::AccessCutText;
  SetClientRights(flags);
}

rfb::Rect CVNCHostConnection::ShareRect(const VncHostConfig& config) const {
  return rfb::Rect(config.rcShare[0], config.rcShare[1], config.rcShare[2], config.rcShare[3]);
}

bool CVNCHostConnection::ShareTargetChanged(const VncHostConfig& config) const {
  if (config.nShareMode != m_config.nShareMode) return true;
  switch (config.nShareMode) {
    case kShareProcess:
      return config.dwSharedProcessID != m_config.dwSharedProcessID;
    case kShareWindow:
      return config.hSharedWnd != m_config.hSharedWnd;
    case kShareRect:
    case kShareExternalH264:
      return !ShareRect(config).equals(ShareRect(m_config));
    default:
      return false;
  }
}

int CVNCHostConnection::ApplyHostConfig(VncHostConfig& config) {
  // Rights are this connection's own, so turning input off holds from the next message.
  ApplyRights(config);
  if (state() != Normal) {
    m_config = config;
    return 1;
  }
  if (config.nShareMode != kShareWholeScreen) config.bUseCopyRect = 0;

  bool hasCopyRect = false, hasCursor = false, hasDesktopSize = false;
  for (rdr::S32 e : cp.encodingList) {
    if (e == rfb::encodingCopyRect) hasCopyRect = true;
    if (e == rfb::pseudoEncodingCursor) hasCursor = true;
    if (e == rfb::pseudoEncodingDesktopSize) hasDesktopSize = true;
  }
  if (hasCopyRect != bool(config.bUseCopyRect) || hasCursor != bool(config.bSupportsLocalCursor) ||
      hasDesktopSize != bool(config.bSupportsDesktopResize)) {
    std::vector<rdr::S32> encodings;
    if (config.bUseCopyRect) encodings.push_back(rfb::encodingCopyRect);
    if (config.bSupportsLocalCursor) encodings.push_back(rfb::pseudoEncodingCursor);
    if (config.bSupportsDesktopResize) encodings.push_back(rfb::pseudoEncodingDesktopSize);
    encodings.push_back(rfb::encodingVideo);
    SetEncodings(int(encodings.size()), encodings.data());
  }

  rfb::PixelBuffer* fb = server->getPixelBuffer();
  if (fb && !fb->getPF().equal(cp.pixelFormat)) {
    HostWriter()->writeServerPixelFormat(fb->getPF());
    SetPixelFormat(fb->getPF());
    pending.AddChanged(rfb::Region(rfb::Rect(0, 0, cp.width, cp.height)));
  }
  if (ShareTargetChanged(config)) {
    const rfb::Region whole(rfb::Rect(0, 0, cp.width, cp.height));
    pending.AddChanged(whole);
    server->AddChanged(whole);
  }
  m_config = config;
  return 1;
}

void CVNCHostConnection::SendH264Frame() {
  bool key = false;
  const uint32_t length = m_h264 ? m_h264->ReadFrame(m_frame, key) : 0;
  // No frame yet: the request stays open for the next tick.
  if (length == 0) return;
  const rfb::Rect fbRect(0, 0, cp.width, cp.height);
  CVNCHostMsgWriter* out = HostWriter();
  out->writeFramebufferUpdateStart();
  out->WriteVideoRect(fbRect, m_frame.GetBuffer(), int(length), key ? 1 : 0);
  out->writeFramebufferUpdateEnd();
  wanted.clear();
  m_bFrameDue = false;
}

void CVNCHostConnection::OfferNewCursorShape() {
  if (!cp.acceptsCursorShape) return;
  const rfb::Cursor& c = server->cursorShape();
  if (c.width() == 0 || c.height() == 0) return;
  // A new shape, or a key frame, which may be for a viewer that joined since the last one.
  if (server->cursorShapeSerial() == m_cursorSerial && m_bKeyFrameDone) return;
  m_cursorSerial = server->cursorShapeSerial();
  getWriter()->setCursorCallback(this);
}

void CVNCHostConnection::DrawCursor(rfb::FullFramePixelBuffer* fb) {
  rfb::Cursor& c = const_cast<rfb::Cursor&>(server->cursorShape());
  m_cursorUnder = rfb::Rect();
  if (c.width() == 0 || c.height() == 0) return;
  rfb::Rect place;
  place.setXYWH(server->cursorPos().x - c.hotspot.x, server->cursorPos().y - c.hotspot.y, c.width(), c.height());
  m_cursorUnder = place.intersect(fb->getRect());
  if (m_cursorUnder.is_empty()) return;
  m_underPixels.resize(size_t(m_cursorUnder.area()) * size_t(fb->bytesPerPixel()));
  fb->getImage(m_underPixels.data(), m_cursorUnder);
  int stride = 0;
  fb->maskRect(place, c.getPixelsRW(c.getRect(), &stride), c.mask);
}

void CVNCHostConnection::EraseCursor(rfb::FullFramePixelBuffer* fb) {
  if (m_cursorUnder.is_empty()) return;
  fb->imageRect(m_cursorUnder, m_underPixels.data());
  m_cursorUnder = rfb::Rect();
}

void CVNCHostConnection::SendUpdate() {
  // Between the pacer's ticks requests only gather: the level's frame rate bounds the frames.
  if ((m_bPaced && !m_bFrameDue) || state() != Normal || wanted.isEmpty()) return;
  if (m_config.nShareMode == kShareExternalH264) {
    SendH264Frame();
    return;
  }
  rfb::PixelBuffer* fb = server->getPixelBuffer();
  if (!fb) return;
  const rfb::Rect fbRect = fb->getRect();

  rfb::Region area;
  if (m_config.nShareMode == kShareRect)
    area = rfb::Region(ShareRect(m_config));
  else if (m_config.nShareMode == kShareWholeScreen)
    area = wanted;
  area = area.intersect(wanted);

  fb->grabRegion(area);
  MergeServerDamage();
  pending.SetCopyRectEnabled(cp.acceptsCopyRect);
  rfb::UpdateRecord ui;
  pending.GetUpdateInfo(&ui, area);
  const bool video = cp.preferredEncoding == rfb::encodingVideo;
  if (video) {
    // A Video rectangle is a whole picture of what was asked for.
    ui.copied.clear();
    ui.changed = rfb::Region(fbRect).intersect(wanted);
    if (!m_bKeyFrameDone) rfb::VideoEncoder::forceKeyFrame.setParam(true);
  }
  OfferNewCursorShape();
  // Grabs carry no pointer: a Video picture shows it where the sharer sees it.
  auto* full = dynamic_cast<rfb::FullFramePixelBuffer*>(fb);
  if (video && full) DrawCursor(full);
  CVNCHostMsgWriter* out = HostWriter();
  out->writeFramebufferUpdateStart();
  rfb::Region written;
  out->writeUpdateRects(ui, &translator, &written);
  pending.Subtract(written);
  out->writeFramebufferUpdateEnd();
  if (video && full) EraseCursor(full);

  wanted.clear();
  m_bFrameDue = false;
  m_bKeyFrameDone = true;
  m_lastUpdate = area;
}

}  // namespace vnchost
