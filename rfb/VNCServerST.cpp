#include "rfb/VNCServerST.h"

#include <cstring>

#include "rdr/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/SConnection.h"
#include "rfb/SSecurityFactoryStandard.h"
#include "rfb/ServerCore.h"
#include "rfb/VNCSConnectionST.h"

namespace rfb {

namespace {
LogWriter serverLog("VNCServerST");
LogWriter connectionsLog("Connections");
}  // namespace

VNCServerST::VNCServerST(const char* name_, SDesktop* desktop_, SSecurityFactory* factory_)
    : desktop(desktop_),
      name(name_ ? name_ : ""),
      factory(factory_ ? factory_ : SSecurityFactoryStandard::instance()),
      keyMap(&KeyRemapper::defInstance()) {
  serverLog.debug("creating single-threaded server %s", name.c_str());
}

VNCServerST::~VNCServerST() {
  serverLog.debug("shutting down server %s", name.c_str());
  closeAllClients("Server shutdown");
  while (!connections.empty()) delete connections.front();
  if (desktopRunning) {
    desktopRunning = false;
    desktop->stop();
  }
  damageTracker.reset();
  if (frameBufferOwner) frameBufferOwner->release();
}

void VNCServerST::addSocket(network::Socket* sock, bool reverse) {
  const std::string address = sock->peerAddress();
  if (blacklist.isBlocked(address.c_str())) {
    connectionsLog.error("blacklisted: %s", address.c_str());
    try {
      SConnection::WriteEarlyRefusal("Too many security failures", sock->outStream);
    } catch (rdr::Exception&) {
    }
    sock->shutdown();
    refusedSockets.push_back(sock);
    return;
  }
  VNCSConnectionST* client = new VNCSConnectionST(this, sock, reverse);
  if (serveVideoFrames) client->cp.videoOptIn = true;
  client->Init();
}

void VNCServerST::removeSocket(network::Socket* sock) {
  for (VNCSConnectionST* c : connections) {
    if (c->getSock() != sock) continue;
    delete c;
    if (authClientCount() == 0 && desktopRunning) {
      serverLog.debug("no authenticated clients - stopping desktop");
      desktopRunning = false;
      desktop->stop();
    }
    return;
  }
  refusedSockets.remove(sock);
}

VNCSConnectionST* VNCServerST::connectionOf(network::Socket* sock) const {
  for (VNCSConnectionST* c : connections)
    if (c->getSock() == sock) return c;
  return nullptr;
}

void VNCServerST::onSocketData(network::Socket* sock) {
  VNCSConnectionST* c = connectionOf(sock);
  if (!c) throw rdr::Exception("invalid Socket in VNCServerST");
  c->ProcessMessages();
}

int VNCServerST::nextTimeoutMs() {
  int best = 0;
  // IdleCheck may close a client, which stays listed until removeSocket.
  for (VNCSConnectionST* c : connections) {
    const int t = c->IdleCheck();
    if (t > 0 && (best == 0 || t < best)) best = t;
  }
  return best;
}

int VNCServerST::approvalQuery(network::Socket* sock, const char* userName, std::string* reason) {
  if (!approvalHandler) return 0;
  return approvalHandler->query(sock, userName, reason);
}

void VNCServerST::setPixelBuffer(PixelBuffer* pb, FrameBufferOwner* owner) {
  if (!pb && desktopRunning) throw rdr::Exception("setPixelBuffer: null PixelBuffer when desktopStarted?");
  if (frameBufferOwner && frameBufferOwner != owner) frameBufferOwner->release();
  frameBufferOwner = owner;
  frameBuffer = pb;
  damageTracker.reset(pb ? new ComparingUpdateTracker(pb) : nullptr);
  if (pb) {
    cursor.setPF(pb->getPF());
    cursorImage.setPF(pb->getPF());
    cursorImageStale = true;
  }
  for (VNCSConnectionST* c : connections) c->pixelBufferChange();
}

void VNCServerST::AddChanged(const Region& region) {
  if (damageTracker) damageTracker->AddChanged(region);
}

void VNCServerST::AddCopied(const Region& dest, const Point& delta) {
  if (!damageTracker) throw rdr::Exception("VNCServerST::AddCopied: no frame buffer");
  damageTracker->AddCopied(dest, delta);
}

void VNCServerST::setColourMapEntries(int first, int count) {
  for (VNCSConnectionST* c : connections) c->SendColoursOrClose(first, count);
}

void VNCServerST::sendClipboard(const char* text, int len) {
  for (VNCSConnectionST* c : connections) c->SendClipboardOrClose(text, len);
}

void VNCServerST::ringBell() {
  for (VNCSConnectionST* c : connections) c->RingOrClose();
}

void VNCServerST::updateAllClients() {
  for (VNCSConnectionST* c : connections) c->UpdateOrClose();
}

bool VNCServerST::anyClientWaiting() {
  for (VNCSConnectionST* c : connections)
    if (c->isWaiting()) return true;
  return false;
}

void VNCServerST::closeAllClients(const char* reason) {
  for (VNCSConnectionST* c : connections)
    if (c->getSock()) c->close(reason);
}

void VNCServerST::closeOtherClients(const char* reason, network::Socket* except) {
  for (VNCSConnectionST* c : connections)
    if (c->getSock() != except) c->close(reason);
}

std::list<network::Socket*> VNCServerST::takeRefusedSockets() {
  std::list<network::Socket*> out;
  out.swap(refusedSockets);
  return out;
}

void VNCServerST::changeCursorShape(int width, int height, const Point& hotspot, const void* pixels,
                                    const void* mask) {
  if (width < 0 || height < 0 || width > 1024 || height > 1024)
    throw rdr::Exception("changeCursorShape: bad cursor size");
  cursor.hotspot = hotspot;
  cursor.setSize(width, height);
  if (width > 0 && height > 0) {
    int stride = 0;
    std::memcpy(cursor.getPixelsRW(cursor.getRect(), &stride), pixels,
                size_t(width) * size_t(height) * size_t(cursor.bytesPerPixel()));
    std::memcpy(cursor.mask, mask, cursor.maskLen());
  }
  cursor.crop();
  ++cursorSerial;
  cursorImageStale = true;
  for (VNCSConnectionST* c : connections) c->CursorMoved();
}

void VNCServerST::moveCursor(const Point& pos) {
  if (pos.equals(cursorPosition)) return;
  cursorPosition = pos;
  cursorImageStale = true;
  for (VNCSConnectionST* c : connections) c->CursorMoved();
}

void VNCServerST::ensureDesktopRunning() {
  if (!desktopRunning) {
    serverLog.debug("starting desktop");
    desktop->start(this);
    desktopRunning = true;
  }
  if (!frameBuffer) throw rdr::Exception("SDesktop::start() did not set a valid PixelBuffer");
}

int VNCServerST::authClientCount() const {
  int n = 0;
  for (VNCSConnectionST* c : connections)
    if (c->state() == SConnection::Initialisation || c->state() == SConnection::Normal) ++n;
  return n;
}

bool VNCServerST::clientNeedsServerCursor() {
  for (VNCSConnectionST* c : connections)
    if (c->NeedsServerCursor()) return true;
  return false;
}

Rect VNCServerST::clippedCursorRect() const {
  Rect r;
  r.setXYWH(cursorPosition.x - cursor.hotspot.x, cursorPosition.y - cursor.hotspot.y, cursor.width(),
            cursor.height());
  return r.intersect(frameBuffer->getRect());
}

void VNCServerST::mergeDesktopDamage() {
  if (!frameBuffer || !damageTracker) return;
  const bool needCursor = clientNeedsServerCursor() && cursor.width() > 0 && cursor.height() > 0;
  if (damageTracker->IsEmpty() && !(needCursor && cursorImageStale)) return;

  Region toCheck = damageTracker->getChanged().unite(damageTracker->getCopied());
  bool render = false;
  Rect clipped;
  if (needCursor) {
    clipped = clippedCursorRect();
    const Rect current(cursorImageOrigin.x, cursorImageOrigin.y, cursorImageOrigin.x + cursorImage.width(),
                       cursorImageOrigin.y + cursorImage.height());
    if (!cursorImageStale && !toCheck.intersect(Region(current)).isEmpty()) cursorImageStale = true;
    if (cursorImageStale && !clipped.is_empty()) {
      render = true;
      cursorImageOrigin = clipped.tl;
      cursorImage.setSize(clipped.width(), clipped.height());
      toCheck.assign_union(Region(clipped));
    }
  }
  if (!toCheck.isEmpty()) frameBuffer->grabRegion(toCheck);
  if (!skipCompare && Server::compareFB) damageTracker->Compare();
  if (render) {
    int stride = 0;
    frameBuffer->getImage(cursorImage.getPixelsRW(cursorImage.getRect(), &stride), clipped);
    const Point at = cursorPosition.subtract(cursor.hotspot).subtract(cursorImageOrigin);
    Rect place;
    place.setXYWH(at.x, at.y, cursor.width(), cursor.height());
    cursorImage.maskRect(place, cursor.getPixelsRW(cursor.getRect(), &stride), cursor.mask);
    cursorImageStale = false;
  }
  for (VNCSConnectionST* c : connections) {
    c->pending.AddCopied(damageTracker->getCopied(), damageTracker->getCopyDelta());
    c->pending.AddChanged(damageTracker->getChanged());
  }
  damageTracker->Clear();
}

}  // namespace rfb
