#pragma once
// The logic of one remote-desktop connection of the stand-alone viewer: turns what the
// event filter sends into the VNC view's key and pointer calls (key symbols of RFC 6143),
// sends the fixed key sequences, keeps the window title through the display-name store,
// paces frame-buffer update requests, and runs the read and write loops of the connected
// socket it is given, handing the bytes read to a pluggable protocol reader.
// Owned by its event filter.
// Threads: main thread; the socket's read thread only hands bytes over to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSGeometry.h"

class NSPasteboard;
class NSTimer;
class NSUserDefaults;

namespace vncviewer {

class ConnectionSocket;
class EventFilter;
class Profile;

// Consumes incoming protocol bytes; returns how many it took.
class ProtocolReader {
 public:
  virtual ~ProtocolReader() = default;
  virtual size_t readBytes(const uint8_t* bytes, size_t length) = 0;
};

// Display names the user gave hosts' desktops.
class DisplayNameStore {
 public:
  virtual ~DisplayNameStore() = default;
  virtual void setDisplayNameTranslation(const std::string& title, const std::string& name,
                                         const std::string& host) = 0;
  virtual std::string translateDisplayName(const std::string& name, const std::string& host) = 0;
};

// What ends a connection and asks the server for a frame, outside this class.
class RFBConnectionDelegate {
 public:
  virtual ~RFBConnectionDelegate() = default;
  // The reason text, or nullopt when the window closed.
  virtual void terminateConnection(const std::optional<std::string>& reason) = 0;
  virtual void requestFrameBufferUpdate() = 0;
};

class RFBConnection {
 public:
  // Registers "FrameBufferUpdateSeconds" = 0.0.
  static void registerDefaults(NSUserDefaults& defaults);
  // The RFB key symbol of a character of the platform's key events.
  static uint32_t KeySymbolForCharacter(char16_t character);

  RFBConnection(EventFilter& filter, std::shared_ptr<const Profile> profile, std::string host = "localhost");
  ~RFBConnection();
  RFBConnection(const RFBConnection&) = delete;
  RFBConnection& operator=(const RFBConnection&) = delete;

  void setDelegate(RFBConnectionDelegate* delegate) { m_delegate = delegate; }
  void setManager(DisplayNameStore* manager) { m_manager = manager; }
  void setReader(ProtocolReader* reader) { m_currentReader = reader; }
  const std::shared_ptr<const Profile>& profile() const { return m_profile; }
  EventFilter& eventFilter() { return m_filter; }
  const std::string& host() const { return m_host; }

  // Takes a connected stream socket (and closes it at the end) and starts reading.
  // False, with the descriptor left alone, for anything else.
  bool start(int socketFd);
  bool isStarted() const;
  bool isTerminating() const { return m_terminating; }

  // Input from the event filter.
  void mouseAt(NSPoint point, uint32_t buttons);
  void sendKey(char16_t character, bool pressed);
  void sendModifier(uint32_t mask, bool pressed);
  void clearAllEmulationStates();

  void sendCmdOptEsc();
  void sendCtrlAltDel();
  void sendPauseKeyCode() { SendKeySymbol(0xFF13); }
  void sendBreakKeyCode() { SendKeySymbol(0xFF6B); }
  void sendPrintKeyCode() { SendKeySymbol(0xFF61); }
  void sendExecuteKeyCode() { SendKeySymbol(0xFF62); }
  void sendInsertKeyCode() { SendKeySymbol(0xFF63); }
  void sendDeleteKeyCode() { SendKeySymbol(0xFFFF); }
  // Hands the text to the event filter as key strokes.
  void pasteText(const std::u16string& text);
  // Types the pasteboard's text; false (logged) when it holds none.
  bool pasteFromPasteboard(const NSPasteboard& pasteboard);
  bool paste();

  void setDisplayName(const std::string& name);
  void setNewTitle(const std::string& title);
  const std::string& windowTitle() const { return m_titleString; }
  std::string statisticsText() const { return "Statistic data collection\nnot enabled at compiletime"; }

  // Bytes read from the server; empty means the server closed the connection.
  void readData(const uint8_t* bytes, size_t length);
  // Writes all bytes; ends the connection on failure. False when not all were written.
  bool writeBytes(const uint8_t* bytes, size_t length);
  // A 4-byte big-endian length, then the text.
  bool writeRFBString(const std::string& text);

  void setFrameBufferUpdateSeconds(float seconds) { m_frameBufferUpdateSeconds = seconds; }
  float frameBufferUpdateSeconds() const { return m_frameBufferUpdateSeconds; }
  void setHasManualFrameBufferUpdates(bool manual) { m_hasManualFrameBufferUpdates = manual; }
  void queueUpdateRequest();
  void manuallyUpdateFrameBuffer() { QueueUpdateRequestNow(); }
  void cancelFrameBufferUpdateRequest();
  bool updateRequestPending() const { return m_frameUpdateTimer != nullptr; }

  bool connectionIsFullscreen() const { return false; }

 private:
  void SendKeySymbol(uint32_t keysym);
  void SendKeyCall(uint32_t keysym, bool down);
  void QueueUpdateRequestNow();
  void Terminate(const std::optional<std::string>& reason);

  EventFilter& m_filter;
  std::shared_ptr<const Profile> m_profile;
  const std::string m_host;
  RFBConnectionDelegate* m_delegate = nullptr;
  DisplayNameStore* m_manager = nullptr;
  ProtocolReader* m_currentReader = nullptr;
  std::unique_ptr<ConnectionSocket> m_socket;
  bool m_terminating = false;
  uint32_t m_lastMask = 0;
  std::string m_realDisplayName;
  std::string m_titleString;
  float m_frameBufferUpdateSeconds = 0;
  bool m_hasManualFrameBufferUpdates = false;
  std::shared_ptr<NSTimer> m_frameUpdateTimer;
};

}  // namespace vncviewer
