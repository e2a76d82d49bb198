/*
 * Sits between the event filter, the VNC view, the socket and the delegate. Input goes out through
 * callbacks fetched from the view at the time of the call, and is dropped when the view or
 * callback is absent. Incoming chunks pass from the socket to readData, which feeds the current
 * protocol reader and then asks for more. Read and write failures meet in Terminate, which stops
 * the update timer and tells the delegate once. The delegate, manager and reader are raw pointers
 * that this class doesn't own, so they must outlive their use here.
 */
#include "Sonvix/WVncMP/vncviewer/RFBConnection.h"

#include <cmath>
#include <cstring>

#include "Sonvix/WVncMP/vncviewer/ConnectionSocket.h"
#include "Sonvix/WVncMP/vncviewer/ConnectionView.h"
#include "Sonvix/WVncMP/vncviewer/EventFilter.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"

namespace vncviewer {

namespace {

// The localized "ServerError" text with the error text in the place of its one %s or %@;
// the table's text is never used as a format.
std::string ServerErrorText(const std::string& detail) {
  std::string text = LocalizedText("ServerError");
  // Both slots are two characters long, hence the 2 in the replace. A text with neither slot gets
  // the detail appended after a space.
  for (const char* slot : {"%s", "%@"}) {
    const size_t at = text.find(slot);
    if (at != std::string::npos) return text.replace(at, 2, detail);
  }
  return text + " " + detail;
}

}  // namespace

void RFBConnection::registerDefaults(NSUserDefaults& defaults) {
  auto values = NSMutableDictionary::make();
  values->setObject(NSNumber::numberWithDouble(0.0), NSString::from("FrameBufferUpdateSeconds"));
  defaults.registerDefaults(*values);
}

// Maps control characters and the platform's function-key range 0xF700 to 0xF7FF to X11-style key
// symbols; a character without an entry passes through as its own code.
uint32_t RFBConnection::KeySymbolForCharacter(char16_t c) {
  if (c < 256) {
    switch (c) {
      case 9: return 0xFF09;
      case 13: return 0xFF0D;
      case 25: return 0xFF09;  // back-tab
      case 27: return 0xFF1B;
      case 127: return 0xFF08;
      default: return c;
    }
  }
  if ((c >> 8) != 0xF7) return c;
  // Twelve consecutive codes map to F1 to F12: 0xF704 gives 0xFFBE and 0xF70F gives 0xFFBE + 11 =
  // 0xFFC9.
  if (c >= 0xF704 && c <= 0xF70F) return 0xFFBE + (c - 0xF704);
  switch (c) {
    case 0xF700: return 0xFF52;
    case 0xF701: return 0xFF54;
    case 0xF702: return 0xFF51;
    case 0xF703: return 0xFF53;
    case 0xF727: return 0xFF63;
    case 0xF728: return 0xFFFF;
    case 0xF729: return 0xFF50;
    case 0xF72B: return 0xFF57;
    case 0xF72C: return 0xFF55;
    case 0xF72D: return 0xFF56;
    default: return c;
  }
}

RFBConnection::RFBConnection(EventFilter& filter, std::shared_ptr<const Profile> profile, std::string host)
    : m_filter(filter), m_profile(std::move(profile)), m_host(host.empty() ? "localhost" : std::move(host)) {}

RFBConnection::~RFBConnection() {
  // Set first so that a late readData or Terminate returns at once. The delegate isn't told, since
  // the owner is already destroying the connection.
  m_terminating = true;
  cancelFrameBufferUpdateRequest();
  m_socket.reset();
}

bool RFBConnection::start(int socketFd) {
  if (m_socket) {
    ViewerLog().error("RFBConnection: already running on a socket");
    return false;
  }
  // The callback captures this, so the socket must not outlive the connection; the destructor
  // drops it explicitly.
  m_socket = ConnectionSocket::Adopt(socketFd, [this](const std::vector<uint8_t>& chunk) {
    readData(chunk.data(), chunk.size());
  });
  if (!m_socket) {
    ViewerLog().error("RFBConnection: descriptor %d is no connected stream socket; not started", socketFd);
    return false;
  }
  return true;
}

bool RFBConnection::isStarted() const { return m_socket != nullptr; }

// --- input ---

void RFBConnection::mouseAt(NSPoint point, uint32_t buttons) {
  ConnectionView* view = m_filter.getView();
  if (!view) return;
  auto pointer = view->getPointerEventCB();
  const NSRect image = view->getImageRect();
  const int px = int(point.x), py = int(point.y);
  const int ix = int(image.origin.x), iy = int(image.origin.y);
  const int W = view->getImageW(), H = view->getImageH();
  const NSSize bounds = view->boundsSize();
  const int bw = int(bounds.width), bh = int(bounds.height);
  // An image inset that uses up the whole width or height would make a divisor below zero.
  if (!pointer || bw == 2 * ix || bh == 2 * iy) return;
  // Removes the image's inset and scales to frame pixels. With W 800, bw 420, ix 10 and px 110, x
  // is 800 / 400 * 100 = 200. With H 600, bh 320, iy 10 and py 60, y is 250 * 600 / 300 = 500.
  const int x = int(float(W) / float(bw - 2 * ix) * float(px - ix));
  // The view's y grows upwards, the frame's downwards.
  const int y = ((bh - (py + iy)) * H) / (bh - 2 * iy);
  pointer(x, y, int(buttons));
}

void RFBConnection::SendKeyCall(uint32_t keysym, bool down) {
  ConnectionView* view = m_filter.getView();
  if (!view) return;
  if (auto key = view->getKeyEventCB()) key(keysym, down);
}

void RFBConnection::sendKey(char16_t character, bool pressed) { SendKeyCall(KeySymbolForCharacter(character), pressed); }

void RFBConnection::sendModifier(uint32_t mask, bool pressed) {
  // The profile decides what the four main modifiers send; the constants stand in when there is no
  // profile.
  uint32_t keysym;
  switch (mask) {
    case kShiftMask: keysym = m_profile ? m_profile->shiftKeyCode() : 0xFFE1; break;
    case kControlMask: keysym = m_profile ? m_profile->controlKeyCode() : 0xFFE3; break;
    case kOptionMask: keysym = m_profile ? m_profile->altKeyCode() : 0xFFE7; break;
    case kCommandMask: keysym = m_profile ? m_profile->commandKeyCode() : 0xFFE9; break;
    // This flag is no key of its own; without the case it would reach the default and send Caps
    // Lock.
    case kNumericPadMask: return;
    case kHelpMask: keysym = 0xFFBE; break;
    default: keysym = 0xFFE5; break;  // Caps Lock
  }
  SendKeyCall(keysym, pressed);
}

void RFBConnection::clearAllEmulationStates() {
  m_filter.clearAllEmulationStates();
  m_lastMask = 0;
}

void RFBConnection::SendKeySymbol(uint32_t keysym) { SendKeyCall(keysym, true); }

void RFBConnection::sendCmdOptEsc() {
  // Keys are released in the reverse order of pressing, so both modifiers are still held while
  // Escape goes down and up. The symbols are fixed and ignore the profile's modifier mapping.
  for (auto [keysym, down] : {std::pair{0xFFE9u, true}, {0xFFE7u, true}, {0xFF1Bu, true}, {0xFF1Bu, false},
                              {0xFFE7u, false}, {0xFFE9u, false}})
    SendKeyCall(keysym, down);
}

void RFBConnection::sendCtrlAltDel() {
  for (auto [keysym, down] : {std::pair{0xFFE3u, true}, {0xFFE9u, true}, {0xFFFFu, true}, {0xFFFFu, false},
                              {0xFFE9u, false}, {0xFFE3u, false}})
    SendKeyCall(keysym, down);
}

void RFBConnection::pasteText(const std::u16string& text) { m_filter.pasteString(text); }

bool RFBConnection::pasteFromPasteboard(const NSPasteboard& pasteboard) {
  const auto text = pasteboard.stringForType();
  if (!text) {
    ViewerLog().info("No supported pasteboard type\n");
    return false;
  }
  pasteText(NSString::from(*text)->utf16());
  return true;
}

bool RFBConnection::paste() { return pasteFromPasteboard(NSPasteboard::generalPasteboard()); }

// --- titles ---

void RFBConnection::setDisplayName(const std::string& name) {
  // The server's own name is kept apart from the title because setNewTitle stores the user's title
  // under that name and the host.
  m_realDisplayName = name;
  m_titleString = m_manager ? m_manager->translateDisplayName(name, m_host) : name;
}

void RFBConnection::setNewTitle(const std::string& title) {
  m_titleString = title;
  if (m_manager) m_manager->setDisplayNameTranslation(title, m_realDisplayName, m_host);
}

// --- reading and writing ---

void RFBConnection::Terminate(const std::optional<std::string>& reason) {
  if (m_terminating) return;
  // Set before the delegate is called, so a failure raised from inside that call can't report a
  // second end.
  m_terminating = true;
  cancelFrameBufferUpdateRequest();
  if (m_delegate) m_delegate->terminateConnection(reason);
}

void RFBConnection::readData(const uint8_t* bytes, size_t length) {
  if (m_terminating) return;
  if (length == 0) {
    Terminate(LocalizedText("ServerClosed"));
    return;
  }
  size_t done = 0;
  while (done < length && !m_terminating) {
    // The reader is looked up again on every round, so one that calls setReader hands the rest of
    // the chunk to its successor: if it takes 12 of 20 bytes, the next reader gets 8. No reader
    // counts as taking nothing and ends the connection.
    const size_t taken = m_currentReader ? m_currentReader->readBytes(bytes + done, length - done) : 0;
    if (taken == 0 || taken > length - done) {
      // A reader that takes nothing would hold the loop for ever.
      ViewerLog().error("RFBConnection: the protocol reader took %zu of %zu bytes", taken, length - done);
      Terminate(ServerErrorText("the protocol reader stopped"));
      return;
    }
    done += taken;
  }
  // More is requested only after the whole chunk is consumed, and not once a reader has caused
  // termination.
  if (!m_terminating && m_socket) m_socket->ReadNext();
}

bool RFBConnection::writeBytes(const uint8_t* bytes, size_t length) {
  if (!m_socket) {
    ViewerLog().error("RFBConnection: write of %zu bytes without a socket", length);
    return false;
  }
  int error = 0;
  switch (m_socket->Write(bytes, length, &error)) {
    case ConnectionSocket::WriteResult::kDone: return true;
    case ConnectionSocket::WriteResult::kClosed: Terminate(LocalizedText("ServerClosed")); return false;
    case ConnectionSocket::WriteResult::kFailed: Terminate(ServerErrorText(std::strerror(error))); return false;
  }
  return false;
}

bool RFBConnection::writeRFBString(const std::string& text) {
  // The C string: text after a NUL byte is not sent.
  const size_t cLength = std::strlen(text.c_str());
  const auto length = uint32_t(cLength);
  // Most significant byte first: a length of 300 is sent as 0, 0, 1, 44. If the header can't be
  // written, the text isn't tried.
  const uint8_t header[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  return writeBytes(header, sizeof header) &&
         writeBytes(reinterpret_cast<const uint8_t*>(text.data()), cLength);
}

// --- update pacing ---

void RFBConnection::queueUpdateRequest() {
  // In manual mode the request is dropped, not postponed; manuallyUpdateFrameBuffer bypasses this
  // test.
  if (!m_hasManualFrameBufferUpdates) QueueUpdateRequestNow();
}

void RFBConnection::cancelFrameBufferUpdateRequest() {
  if (m_frameUpdateTimer) m_frameUpdateTimer->invalidate();
  m_frameUpdateTimer.reset();
}

void RFBConnection::QueueUpdateRequestNow() {
  // At most one timer is pending, so a new request restarts the wait.
  cancelFrameBufferUpdateRequest();
  if (m_frameBufferUpdateSeconds <= 0) {
    if (m_delegate) m_delegate->requestFrameBufferUpdate();
    return;
  }
  // Rounded to whole milliseconds: 0.25 seconds becomes 250.
  const auto ms = uint32_t(std::lround(double(m_frameBufferUpdateSeconds) * 1000.0));
  // Invalidated before the connection goes, so the block never outlives it.
  m_frameUpdateTimer = NSTimer::scheduledTimer(ms, false, [this](NSTimer&) {
    // Cleared before the delegate runs, so updateRequestPending is already false and a request
    // queued from inside the call keeps its new timer.
    m_frameUpdateTimer.reset();
    if (m_delegate) m_delegate->requestFrameBufferUpdate();
  });
}

}  // namespace vncviewer
