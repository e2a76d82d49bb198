#pragma once
// A single-threaded VNC server: owns its clients, merges the desktop's damage through a
// comparing tracker into each client's tracker, decides who holds the pointer, renders
// the cursor for clients that cannot draw it, and turns away blacklisted hosts. Every
// entry point must come from one thread; nothing is locked.
#include <list>
#include <memory>
#include <string>

#include "rfb/Blacklist.h"
#include "rfb/ComparingUpdateTracker.h"
#include "rfb/Cursor.h"
#include "rfb/KeyRemapper.h"
#include "rfb/SDesktop.h"
#include "rfb/SSecurity.h"
#include "rfb/Socket.h"
#include "rfb/VNCServer.h"

namespace rfb {

class VNCSConnectionST;

// Decides on a connection that needs approval: 0 accept, 1 refuse (reason set), 2 later.
class ApprovalHandler {
 public:
  virtual ~ApprovalHandler() = default;
  virtual int query(network::Socket* sock, const char* userName, std::string* reason) = 0;
};

class VNCServerST : public VNCServer, public network::SocketServer {
 public:
  VNCServerST(const char* name, SDesktop* desktop, SSecurityFactory* factory = nullptr);
  ~VNCServerST() override;
  VNCServerST(const VNCServerST&) = delete;
  VNCServerST& operator=(const VNCServerST&) = delete;

  void AddChanged(const Region& region) override;
  void AddCopied(const Region& dest, const Point& delta) override;
  void setPixelBuffer(PixelBuffer* pb, FrameBufferOwner* owner) override;
  void setColourMapEntries(int first = 0, int count = 0) override;
  void sendClipboard(const char* text, int len) override;
  void ringBell() override;
  bool anyClientWaiting() override;
  void closeAllClients(const char* reason) override;
  void updateAllClients() override;
  void changeCursorShape(int width, int height, const Point& hotspot, const void* pixels,
                         const void* mask) override;
  void moveCursor(const Point& pos) override;
  virtual void useSecurityFactory(SSecurityFactory* f) { factory = f; }
  virtual void changeName(const char* newName) { name = newName ? newName : ""; }

  void addSocket(network::Socket* sock, bool reverse) override;
  void removeSocket(network::Socket* sock) override;
  void onSocketData(network::Socket* sock) override;
  int nextTimeoutMs() override;
  virtual int approvalQuery(network::Socket* sock, const char* userName, std::string* reason);

  void closeOtherClients(const char* reason, network::Socket* except);
  // Sockets refused before a connection existed, for the driver to close.
  std::list<network::Socket*> takeRefusedSockets();
  int clientCount() const { return int(connections.size()); }
  // The client on sock, or null.
  VNCSConnectionST* connectionOf(network::Socket* sock) const;
  bool isDesktopRunning() const { return desktopRunning; }
  PixelBuffer* getPixelBuffer() const { return frameBuffer; }
  const std::string& getName() const { return name; }
  void setApprovalHandler(ApprovalHandler* h) { approvalHandler = h; }
  // The desktop's cursor, where it is, and a number that changes with each new shape.
  const Cursor& cursorShape() const { return cursor; }
  Point cursorPos() const { return cursorPosition; }
  uint64_t cursorShapeSerial() const { return cursorSerial; }

  bool compactTranslation = false;
  bool skipCompare = true;
  // A host of its own: every client is opted in to Video and gets the whole frame
  // buffer as one Video frame per update. Off where the host writes frames itself.
  bool serveVideoFrames = false;

 protected:
  friend class VNCSConnectionST;

  void ensureDesktopRunning();
  void mergeDesktopDamage();
  int authClientCount() const;
  bool clientNeedsServerCursor();
  Rect clippedCursorRect() const;

  PixelBuffer* frameBuffer = nullptr;
  FrameBufferOwner* frameBufferOwner = nullptr;
  Blacklist blacklist;
  std::list<VNCSConnectionST*> connections;
  VNCSConnectionST* pointerHolder = nullptr;
  SDesktop* desktop;
  bool desktopRunning = false;
  std::string name;
  std::list<network::Socket*> refusedSockets;
  std::unique_ptr<ComparingUpdateTracker> damageTracker;
  Point cursorPosition;
  Cursor cursor;
  ManagedPixelBuffer cursorImage;
  Point cursorImageOrigin;
  bool cursorImageStale = false;
  uint64_t cursorSerial = 0;
  bool cursorRendered = false;
  SSecurityFactory* factory;
  ApprovalHandler* approvalHandler = nullptr;
  KeyRemapper* keyMap;
};

}  // namespace rfb
