#pragma once
// One client of a VNCServerST: the server side of the protocol plus the policies for
// sharing, input, clipboard, cursor and updates. Lives from the server's addSocket to
// its removeSocket; close only shuts the socket and marks the client Closing.
#include <cstdint>
#include <set>
#include <string>

#include "rfb/SConnection.h"
#include "rfb/Socket.h"
#include "rfb/TransImageGetter.h"
#include "rfb/UpdateTracker.h"

namespace rfb {

class VNCServerST;

// Access rights of a client.
enum : int {
  AccessView = 0x001,
  AccessKeyEvents = 0x002,
  AccessPtrEvents = 0x004,
  AccessCutText = 0x008,
  AccessNoQuery = 0x400,
  AccessDefault = 0x3ff,
};

class VNCSConnectionST : public SConnection, public WriteSetCursorCallback {
 public:
  VNCSConnectionST(VNCServerST* server, network::Socket* sock, bool reverse);
  ~VNCSConnectionST() override;

  // Starts the protocol; false (and closed) on failure.
  bool Init();
  void close(const char* reason);
  // Reads the messages the in-stream holds, at most maxMessages of them (0: all); returns
  // how many were read.
  int ProcessMessages(int maxMessages = 0);

  void RingOrClose();
  void SendClipboardOrClose(const char* text, int len);
  void SendColoursOrClose(int first, int count);
  void UpdateOrClose();

  void pixelBufferChange();
  void CursorMoved();
  // Ms until the idle check is due, 0 for none; closes an idle client.
  int IdleCheck();

  network::Socket* getSock() { return sock; }
  const std::string& getPeerName() const { return peerName; }
  bool isWaiting() const { return !wanted.isEmpty(); }
  const char* getCloseText() const { return closeText.empty() ? nullptr : closeText.c_str(); }

  void KeyEvent(rdr::U32 key, bool down) override;
  void PointerEvent(const Point& pos, int buttonMask) override;
  void ClientCutText(const char* str, int len) override;
  void HandleClientInit(bool shared) override;
  void SetPixelFormat(const PixelFormat& pf) override;
  void FramebufferUpdateRequest(const Rect& r, bool incremental) override;
  void AfterSetEncodings() override;
  void SetupClientParams() override;
  void AskApproval(const char* userName) override;
  void SetInitialColourMap() override;
  void SetClientRights(int flags) override { rights = flags; }
  virtual bool NeedsServerCursor();
  virtual void WriteCursor();
  virtual void SendUpdate();
  void writeSetCursorCallback() override { WriteCursor(); }

 protected:
  friend class VNCServerST;

  void ApplyTimeouts();
  // The desktop's damage since the last update, into every client's tracker.
  void MergeServerDamage();
  void OfferCursorOrClose();
  void writeColours(int first, int count);
  static int64_t NowSeconds();

  network::Socket* sock;
  std::string peerName;
  VNCServerST* server;
  SimpleUpdateTracker pending{false};
  TransImageGetter translator;
  Region wanted;
  bool paintCursor = false;
  bool eraseCursor = false;
  Rect cursorRect;
  std::set<rdr::U32> keysDown;
  int64_t lastActivity = 0;
  int64_t lastPointerTime = 0;
  Point lastPointerPos;
  int rights = AccessDefault;
  std::string closeText;
  bool closed = false;
};

}  // namespace rfb
