#pragma once
// Stands between a VNC view's mouse and keyboard events and its connection: keeps what
// the server sees as pressed, coalesces mouse moves, turns the wheel into RFB wheel
// buttons, pastes text as key strokes and emulates buttons 2 and 3 on a one-button
// mouse. Input goes through a pending queue that the two buttons' scenarios evaluate
// after every new record: each says how many of the newest records it still needs, the
// older ones are sent, and a recognised gesture replaces its records.
// The filter creates and owns its connection; the view is not owned.
// Threads: main thread (events, and timers on the main run loop).
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "Sonvix/WVncMP/vncviewer/QueuedEvent.h"

class NSTimer;

namespace vncviewer {

class ConnectionView;
class KeyEquivalentManager;
class Profile;
class RFBConnection;

// A platform event as the filter reads it.
struct ViewerEvent {
  NSPoint location;        // in view coordinates
  double timestamp = 0;    // seconds
  uint32_t modifierFlags = 0;
  std::u16string characters;
  std::u16string charactersIgnoringModifiers;
  double deltaY = 0;       // scroll wheel
  int buttonNumber = 0;    // other mouse buttons
};

class EventFilter {
 public:
  // The connection takes the profile's emulation settings. Key presses are offered to
  // the key-equivalent manager first when one is given.
  EventFilter(std::shared_ptr<const Profile> profile, KeyEquivalentManager* keyEquivalents = nullptr);
  // Sends what is pending, then releases of everything still pressed.
  ~EventFilter();
  EventFilter(const EventFilter&) = delete;
  EventFilter& operator=(const EventFilter&) = delete;

  RFBConnection& connection() { return *m_connection; }
  ConnectionView* getView() const { return m_view; }
  void setView(ConnectionView* view);
  void setViewOnly(bool viewOnly) { m_viewOnly = viewOnly; }

  void mouseDown(const ViewerEvent& event) { queueMouseDownEventFromEvent(event, 1); }
  void mouseUp(const ViewerEvent& event) { queueMouseUpEventFromEvent(event, 1); }
  void rightMouseDown(const ViewerEvent& event) { queueMouseDownEventFromEvent(event, 3); }
  void rightMouseUp(const ViewerEvent& event) { queueMouseUpEventFromEvent(event, 3); }
  void otherMouseDown(const ViewerEvent& event);
  void otherMouseUp(const ViewerEvent& event);
  void mouseMoved(const ViewerEvent& event);
  // Dragging with any button moves the pointer as a plain move does.
  void mouseDragged(const ViewerEvent& event) { mouseMoved(event); }
  void rightMouseDragged(const ViewerEvent& event) { mouseMoved(event); }
  void otherMouseDragged(const ViewerEvent& event) { mouseMoved(event); }
  void scrollWheel(const ViewerEvent& event);
  void keyDown(const ViewerEvent& event);
  void keyUp(const ViewerEvent& event);
  void flagsChanged(const ViewerEvent& event);
  void pasteString(const std::u16string& text);
  void applicationDidBecomeActive() { m_watchEventForCapsLock = true; }

  void clearAllEmulationStates();
  void synthesizeRemainingEvents();

  void queueMouseDownEventFromEvent(const ViewerEvent& event, int button);
  void queueMouseUpEventFromEvent(const ViewerEvent& event, int button);
  void queueModifierPressed(uint32_t mask, double timestamp);
  void queueModifierReleased(uint32_t mask, double timestamp);
  void sendAnyValidEventsToServerNow();
  void sendAllPendingQueueEntriesNow();
  void sendPendingQueueEntriesInRange(size_t location, size_t length);
  void discardAllPendingQueueEntries() { m_pendingEvents.clear(); }
  size_t pendingCount() const { return m_pendingEvents.size(); }

  void sendUnpublishedMouseMove();
  void clearUnpublishedMouseMove() { m_unsentMouseMoveExists = false; }

  // Scenario 0 to 3 for button 2 or 3; another value is logged and stored as 0.
  void setButton2EmulationScenario(int scenario) { SetScenario(2, scenario); }
  void setButton3EmulationScenario(int scenario) { SetScenario(3, scenario); }
  void setClickWhileHoldingModifier(uint32_t mask, int button);
  void setMultiTapModifier(uint32_t mask, int button);
  void setMultiTapDelay(double seconds, int button);
  void setMultiTapCount(uint32_t count, int button);
  void setTapAndClickModifier(uint32_t mask, int button);
  void setTapAndClickButtonSpeed(double seconds, int button);
  void setTapAndClickTimeout(double seconds, int button);

  // The process-wide move counter as at start: the next move goes out at once (tests).
  static void ResetMouseMoveCounter();

 private:
  void SetScenario(int button, int scenario);
  void ApplyProfile(const Profile& profile);
  void Enqueue(const QueuedEvent& event) { m_pendingEvents.push_back(event); }
  unsigned HandlerResult(int button);
  unsigned handleClickWhileHoldingForButton(int button);
  unsigned handleMultiTapForButton(int button);
  unsigned handleTapModifierAndClickForButton(int button);
  void QueueEmulatedMouseDown(int button, const QueuedEvent& basedOn);
  void SendEvent(const QueuedEvent& event);
  void SendMouseEvent(const QueuedEvent& event);
  void SendKeyEvent(const QueuedEvent& event);
  void SendModifierEvent(const QueuedEvent& event);
  void QueueKeys(const ViewerEvent& event, bool down);
  void UpdateCapsLockStateIfNecessary(uint32_t currentFlags);
  void StopTimer(std::shared_ptr<NSTimer>& timer);
  std::shared_ptr<NSTimer> StartTimer(double seconds, void (EventFilter::*fired)());
  void MultiTapTimerFired();
  void TapAndClickTimerFired();
  void MouseTimerFired();

  std::unique_ptr<RFBConnection> m_connection;
  ConnectionView* m_view = nullptr;
  KeyEquivalentManager* m_keyEquivalents;
  std::deque<QueuedEvent> m_pendingEvents;
  uint32_t m_queuedModifiers = 0;
  uint32_t m_currentEventFlags = 0;  // of the last platform event seen
  bool m_watchEventForCapsLock = false;
  bool m_viewOnly = false;
  std::set<uint32_t> m_pressedKeys;
  uint32_t m_pressedButtons = 0;
  uint32_t m_pressedModifiers = 0;
  std::array<int, 2> m_buttonEmulationScenario{};
  uint32_t m_emulationButton = 1;
  std::array<uint32_t, 2> m_clickWhileHoldingModifier{};
  std::array<bool, 2> m_clickWhileHoldingModifierStillDown{};
  std::array<uint32_t, 2> m_multiTapModifier{};
  std::array<double, 2> m_multiTapDelay{};
  std::array<uint32_t, 2> m_multiTapCount{};
  std::shared_ptr<NSTimer> m_multiTapTimer;
  std::array<uint32_t, 2> m_tapAndClickModifier{};
  std::array<double, 2> m_tapAndClickButtonSpeed{};
  std::array<double, 2> m_tapAndClickTimeout{};
  std::shared_ptr<NSTimer> m_tapAndClickTimer;
  std::shared_ptr<NSTimer> m_mouseTimer;
  NSPoint m_lastMousePoint{-1, -1};
  bool m_unsentMouseMoveExists = false;
};

}  // namespace vncviewer
