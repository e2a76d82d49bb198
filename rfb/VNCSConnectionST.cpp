#include "rfb/VNCSConnectionST.h"

#include "rfb/TightEncoder.h"

#include <climits>

#include "platform/clock.h"
#include "rdr/Exception.h"
#include "rdr/QueueInStream.h"
#include "rfb/LogWriter.h"
#include "rfb/ServerCore.h"
#include "rfb/VNCServerST.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {
LogWriter sconnStLog("VNCSConnST");
LogWriter sconnStConnections("Connections");

constexpr rdr::U32 kIsoLeftTab = 0xFE20;
constexpr rdr::U32 kTab = 0xFF09;
constexpr rdr::U32 kShiftL = 0xFFE1;
constexpr rdr::U32 kShiftR = 0xFFE2;
// More keys than any keyboard holds at once; a client pressing more only grows the set.
constexpr size_t kMaxKeysDown = 256;

int ClampMs(int64_t ms) { return ms > INT_MAX ? INT_MAX : int(ms); }
}  // namespace

int64_t VNCSConnectionST::NowSeconds() { return int64_t(platform::MonotonicUs() / 1000000); }

VNCSConnectionST::VNCSConnectionST(VNCServerST* server_, network::Socket* s, bool reverse)
    : SConnection(server_->factory, reverse), sock(s), server(server_), translator(server_->compactTranslation) {
  SetStreams(sock->inStream, sock->outStream);
  peerName = sock->peerAddressAndPort();
  sconnStConnections.write(1, "accepted: %s", peerName.c_str());
  ApplyTimeouts();
  lastActivity = NowSeconds();
  server->connections.push_front(this);
}

VNCSConnectionST::~VNCSConnectionST() {
  sconnStConnections.write(1, "closed: %s (%s)", peerName.c_str(), closeText.c_str());
  // Keys still held would otherwise stay down on the desktop.
  for (rdr::U32 key : keysDown) server->desktop->KeyEvent(key, false);
  keysDown.clear();
  if (server->pointerHolder == this) server->pointerHolder = nullptr;
  server->connections.remove(this);
}

bool VNCSConnectionST::Init() {
  try {
    InitialiseProtocol();
  } catch (rdr::Exception& e) {
    close(e.str());
    return false;
  }
  return true;
}

void VNCSConnectionST::close(const char* reason) {
  sconnStLog.debug("VNCSConnectionST::close %s", reason);
  if (closed) {
    sconnStLog.debug("second close: %s (%s)", peerName.c_str(), reason);
  } else {
    closeText = reason ? reason : "";
    closed = true;
  }
  sock->shutdown();
  setState(Closing);
}

void VNCSConnectionST::MergeServerDamage() { server->mergeDesktopDamage(); }

void VNCSConnectionST::ApplyTimeouts() {
  int64_t ms = int64_t(int(Server::idleTimeout)) * 1000;
  if (ms > INT_MAX) ms = INT_MAX;
  const int wait = Server::clientWaitTimeMillis;
  int timeout;
  if (ms == 0)
    timeout = wait != 0 ? wait : -1;
  else
    timeout = (wait != 0 && wait < ms) ? wait : int(ms);
  sock->setTimeouts(timeout);
}

int VNCSConnectionST::ProcessMessages(int maxMessages) {
  if (state() == Closing) return 0;
  // Bytes that arrive in parts: a message cut short waits for the rest, and the
  // driver reports the end of the stream itself.
  rdr::QueueInStream* queue = dynamic_cast<rdr::QueueInStream*>(getInStream());
  // Until the rest of a message cut short is in, reading it again is wasted work: a
  // client sending a long message byte by byte would cost time of its length squared.
  if (queue && !queue->readyToRetry()) return 0;
  const bool someoneWaited = server->anyClientWaiting();
  int read = 0;
  try {
    ApplyTimeouts();
    do {
      if (queue) queue->mark();
      getInStream()->check(1);
      processMsg();
      ++read;
    } while (getInStream()->end > getInStream()->ptr && state() != Closing && state() != Querying &&
             state() != Invalid && (maxMessages == 0 || read < maxMessages));
  } catch (rdr::EndOfStream&) {
    if (!queue || state() == Invalid) {
      close("Clean disconnection");
      return read;
    }
    queue->rewind();
  } catch (rdr::Exception& e) {
    close(e.str());
    return read;
  }
  if (!someoneWaited && isWaiting() && server->desktop) server->desktop->FramebufferUpdateRequest();
  return read;
}

int VNCSConnectionST::IdleCheck() {
  const int idle = Server::idleTimeout;
  if (idle == 0) return 0;
  if (state() == Closing) return 0;
  const int64_t now = NowSeconds();
  if (now < lastActivity) {
    sconnStLog.info("Time has gone backwards - resetting idle timeout");
    lastActivity = now;
  }
  int64_t allowance = idle;
  if (state() != Normal && allowance < 15) allowance = 15;
  const int64_t left = lastActivity + allowance - now;
  if (left < -60) {
    sconnStLog.info("Time has gone forwards - resetting idle timeout");
    lastActivity = now;
    return ClampMs(allowance * 1000);
  }
  if (left > 0) return ClampMs(left * 1000);
  close("Idle timeout");
  return 0;
}

void VNCSConnectionST::RingOrClose() {
  try {
    if (state() == Normal) getWriter()->writeBell();
  } catch (rdr::Exception& e) {
    close(e.str());
  }
}

void VNCSConnectionST::SendClipboardOrClose(const char* text, int len) {
  try {
    if ((rights & AccessCutText) && Server::sendCutText && state() == Normal)
      getWriter()->writeServerCutText(text, len);
  } catch (rdr::Exception& e) {
    close(e.str());
  }
}

void VNCSConnectionST::writeColours(int first, int count) {
  if (!colourMapReady || !server->frameBuffer || server->frameBuffer->getPF().trueColour) return;
  translator.setColourMapEntries(first, count, getWriter());
  if (cp.pixelFormat.trueColour) pending.AddChanged(Region(server->frameBuffer->getRect()));
}

void VNCSConnectionST::SendColoursOrClose(int first, int count) {
  try {
    if (state() == Normal) writeColours(first, count);
  } catch (rdr::Exception& e) {
    close(e.str());
  }
}

void VNCSConnectionST::SetInitialColourMap() { writeColours(0, 0); }

void VNCSConnectionST::UpdateOrClose() {
  try {
    SendUpdate();
  } catch (rdr::Exception& e) {
    close(e.str());
  }
}

void VNCSConnectionST::pixelBufferChange() {
  if (state() != Initialisation && state() != Normal) return;
  try {
    PixelBuffer* fb = server->frameBuffer;
    if (!fb) return;
    if (fb->getRect().width() != cp.width || fb->getRect().height() != cp.height) {
      cursorRect = cursorRect.intersect(fb->getRect());
      cp.width = fb->getRect().width();
      cp.height = fb->getRect().height();
      if (state() == Normal && !getWriter()->writeSetDesktopSize()) {
        close("VNCSConnectionST::pixelBufferChange Client does not support desktop resize");
        return;
      }
    }
    pending.Clear();
    pending.AddChanged(Region(fb->getRect()));
    sconnStLog.debug("pixel buffer changed - re-initialising image getter");
    translator.init(fb, cp.pixelFormat, getWriter());
    if (getWriter()->hasPendingPseudoRects()) SendUpdate();
  } catch (rdr::Exception& e) {
    close(e.str());
  }
}

void VNCSConnectionST::CursorMoved() {
  if (state() != Normal) return;
  eraseCursor = true;
  if (NeedsServerCursor()) paintCursor = true;
}

bool VNCSConnectionST::NeedsServerCursor() {
  if (state() != Normal) return false;
  if (!cp.acceptsCursorShape) return true;
  return !server->cursorPosition.equals(lastPointerPos) && NowSeconds() - lastPointerTime >= 1;
}

void VNCSConnectionST::SetupClientParams() {
  lastActivity = NowSeconds();
  server->ensureDesktopRunning();
  PixelBuffer* fb = server->frameBuffer;
  cp.width = fb->getRect().width();
  cp.height = fb->getRect().height();
  cp.setName(server->name.c_str());
  cp.setPF(fb->getPF());
  char text[256];
  cp.pixelFormat.Print(text, sizeof text);
  sconnStLog.info("Server default pixel format %s", text);
  translator.init(fb, cp.pixelFormat, getWriter());
  pending.AddChanged(Region(fb->getRect()));
}

void VNCSConnectionST::AskApproval(const char* userName) {
  const std::string address = sock->peerAddress();
  server->blacklist.clearBlackmark(address.c_str());
  if (Server::neverShared && !Server::disconnectClients && server->authClientCount() > 0) {
    approveConnection(false, "The server is already in use");
    return;
  }
  if (isReverseConnection() || (!Server::queryConnect && !sock->needsQuery) || (rights & AccessNoQuery)) {
    approveConnection(true);
    return;
  }
  std::string reason;
  switch (server->approvalQuery(sock, userName, &reason)) {
    case 2:
      return;
    case 0:
      approveConnection(true);
      return;
    default:
      approveConnection(false, reason.empty() ? nullptr : reason.c_str());
  }
}

void VNCSConnectionST::HandleClientInit(bool shared) {
  lastActivity = NowSeconds();
  if (Server::alwaysShared || isReverseConnection()) shared = true;
  if (Server::neverShared) shared = false;
  if (!shared) {
    if (Server::disconnectClients) {
      sconnStLog.debug("non-shared connection - closing clients");
      server->closeOtherClients("Non-shared connection requested", sock);
    } else if (server->authClientCount() > 1) {
      close("Server is already in use");
      return;
    }
  }
  SConnection::HandleClientInit(shared);
}

void VNCSConnectionST::SetPixelFormat(const PixelFormat& pf) {
  SConnection::SetPixelFormat(pf);
  char text[256];
  pf.Print(text, sizeof text);
  sconnStLog.info("Client pixel format %s", text);
  translator.init(server->frameBuffer, cp.pixelFormat, getWriter());
  OfferCursorOrClose();
}

void VNCSConnectionST::PointerEvent(const Point& pos, int buttonMask) {
  lastActivity = NowSeconds();
  lastPointerTime = lastActivity;
  if (!(rights & AccessPtrEvents) || !Server::acceptPointerEvents) return;
  if (server->pointerHolder && server->pointerHolder != this) return;
  lastPointerPos = pos;
  server->pointerHolder = buttonMask ? this : nullptr;
  server->desktop->PointerEvent(pos, buttonMask);
}

void VNCSConnectionST::KeyEvent(rdr::U32 key, bool down) {
  lastActivity = NowSeconds();
  if (!(rights & AccessKeyEvents) || !Server::acceptKeyEvents) return;
  key = server->keyMap->mapKeysym(key);
  bool fakeShift = false;
  if (key == kIsoLeftTab) {
    key = kTab;
    fakeShift = !keysDown.count(kShiftL) && !keysDown.count(kShiftR);
  }
  if (down) {
    if (keysDown.size() >= kMaxKeysDown && !keysDown.count(key)) return;
    keysDown.insert(key);
  } else if (keysDown.erase(key) == 0) {
    return;
  }
  if (fakeShift) server->desktop->KeyEvent(kShiftL, true);
  server->desktop->KeyEvent(key, down);
  if (fakeShift) server->desktop->KeyEvent(kShiftL, false);
}

void VNCSConnectionST::ClientCutText(const char* str, int len) {
  if (!(rights & AccessCutText) || !Server::acceptCutText) return;
  server->desktop->ClientCutText(str, len);
}

void VNCSConnectionST::FramebufferUpdateRequest(const Rect& r, bool incremental) {
  if (!(rights & AccessView)) return;
  SConnection::FramebufferUpdateRequest(r, incremental);
  // Only what lies on the frame buffer can be asked for.
  const Rect safe = server->frameBuffer ? r.intersect(server->frameBuffer->getRect()) : Rect();
  wanted.assign_union(Region(safe));
  if (!incremental) {
    pending.AddChanged(Region(safe));
    if (server->damageTracker) server->damageTracker->AddChanged(Region(safe));
  }
  SendUpdate();
}

void VNCSConnectionST::AfterSetEncodings() {
  if (!cp.acceptsCursorShape) return;
  eraseCursor = true;
  paintCursor = false;
  OfferCursorOrClose();
}

void VNCSConnectionST::OfferCursorOrClose() {
  try {
    if (state() != Normal || !cp.acceptsCursorShape) return;
    getWriter()->setCursorCallback(this);
    if (getWriter()->hasPendingPseudoRects()) {
      getWriter()->writeFramebufferUpdateStart(0);
      getWriter()->writeFramebufferUpdateEnd();
    }
  } catch (rdr::Exception& e) {
    close(e.str());
  }
}

void VNCSConnectionST::WriteCursor() {
  Cursor& c = server->cursor;
  const int n = c.width() * c.height();
  int got = 0;
  rdr::U8* buf = getWriter()->getScratch(n > 0 ? n : 1, n > 0 ? n : 1, &got);
  int stride = 0;
  if (n > 0) translator.translatePixels(c.getPixelsRW(c.getRect(), &stride), buf, n);
  getWriter()->writeSetCursor(c.width(), c.height(), c.hotspot, buf, c.mask);
}

void VNCSConnectionST::SendUpdate() {
  if (state() != Normal || wanted.isEmpty()) return;
  server->mergeDesktopDamage();
  PixelBuffer* fb = server->frameBuffer;
  const Rect fbRect = fb->getRect();

  if (!pending.getCopied().isEmpty() && !cursorRect.is_empty()) {
    const Rect moved = cursorRect.translate(pending.getCopyDelta()).intersect(fbRect);
    if (!pending.getCopied().intersect(Region(moved)).isEmpty()) pending.AddChanged(Region(moved));
  }
  if (eraseCursor) {
    pending.AddChanged(Region(cursorRect));
    cursorRect.clear();
    eraseCursor = false;
  }
  SMsgWriterV3* out = getWriter();
  if (pending.IsEmpty() && !out->hasPendingPseudoRects() && !paintCursor) return;

  if (NeedsServerCursor() && server->cursorImage.width() > 0) {
    Rect image;
    image.setXYWH(server->cursorImageOrigin.x, server->cursorImageOrigin.y, server->cursorImage.width(),
                  server->cursorImage.height());
    cursorRect = image.intersect(wanted.boundingRect());
    if (cursorRect.is_empty())
      paintCursor = false;
    else if (!pending.getChanged().unite(pending.getCopied()).intersect(Region(cursorRect)).isEmpty())
      paintCursor = true;
  } else {
    paintCursor = false;
  }

  pending.SetCopyRectEnabled(cp.acceptsCopyRect);
  UpdateRecord ui;
  pending.GetUpdateInfo(&ui, wanted);
  if (ui.changed.isEmpty() && ui.copied.isEmpty() && !out->hasPendingPseudoRects() && !paintCursor) return;

  const int preferred = cp.preferredEncoding;
  const bool videoFrame = preferred == encodingVideo && server->serveVideoFrames;
  if (preferred == encodingVideo) {
    // A frame is the whole screen. Unless this server encodes it, frames go out through
    // the host's own path and only the cursor uses rectangles.
    ui.changed.clear();
    ui.copied.clear();
    if (videoFrame)
      ui.changed = Region(fbRect);
    else
      pending.AddChanged(Region(fbRect));
  }
  // A dropped Video frame writes no rectangle: its count stays open.
  if (preferred == encodingTight || videoFrame) {
    out->writeFramebufferUpdateStart(0xFFFF);
  } else {
    std::vector<Rect> rects;
    ui.copied.listRects(&rects);
    int n = int(rects.size());
    rects.clear();
    ui.changed.listRects(&rects);
    // A Video client gets its cursor as Tight, which may cut it into several
    // rectangles or leave the count open.
    const int cursorRects = !paintCursor ? 0 : preferred == encodingVideo ? vncEncodeTight::codedRects(cursorRect) : 1;
    n += int(rects.size()) + cursorRects;
    out->writeFramebufferUpdateStart(paintCursor && cursorRects == 0 ? 0xFFFF : n);
  }
  Region written;
  out->writeUpdateRects(ui, &translator, &written);
  pending.Subtract(written);
  if (paintCursor) {
    PixelBuffer* savedPb = translator.pb;
    const Point savedOffset = translator.offset;
    translator.pb = &server->cursorImage;
    translator.offset = server->cursorImageOrigin;
    Rect actual;
    try {
      out->writeRect(cursorRect, preferred == encodingVideo ? encodingTight : preferred, &translator, &actual);
    } catch (...) {
      translator.pb = savedPb;
      translator.offset = savedOffset;
      throw;
    }
    translator.pb = savedPb;
    translator.offset = savedOffset;
    paintCursor = false;
  }
  out->writeFramebufferUpdateEnd();
  wanted.clear();
}

}  // namespace rfb
