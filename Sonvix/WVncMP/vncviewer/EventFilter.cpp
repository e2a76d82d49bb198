/*
 * Turns platform key, mouse and modifier events into calls on the RFB connection, holding back
 * those that may belong to a gesture standing for mouse button 2 or 3. Presses and releases join
 * m_pendingEvents, and after a platform event is queued the handlers for both buttons decide how
 * many of the newest entries must wait. A completed gesture is taken out of the queue and becomes
 * a button press or click. The m_pressed fields record what was sent, so a release whose press
 * never went out is dropped. Pointer moves skip the queue and wait in a single slot.
 */
#include "Sonvix/WVncMP/vncviewer/EventFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Sonvix/WVncMP/vncviewer/ConnectionView.h"
#include "Sonvix/WVncMP/vncviewer/KeyEquivalentManager.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/RFBConnection.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"

namespace vncviewer {

namespace {

// Shared by every filter: the first move after start and every eleventh after it go out
// at once, the rest are coalesced.
int g_mouseMoveCounter = 10;

constexpr char16_t kEscape = 27;
constexpr double kMouseCoalesceSeconds = 0.05;

}  // namespace

void EventFilter::ResetMouseMoveCounter() { g_mouseMoveCounter = 10; }

EventFilter::EventFilter(std::shared_ptr<const Profile> profile, KeyEquivalentManager* keyEquivalents)
    : m_keyEquivalents(keyEquivalents) {
  if (m_keyEquivalents) m_keyEquivalents->loadScenarios();
  m_connection = std::make_unique<RFBConnection>(*this, profile);
  if (profile) ApplyProfile(*profile);
}

// The pressed state changes only as entries are sent, so the first flush must come before the
// missing releases are worked out; the second flush sends them. Flushing skips the gesture
// handlers and therefore starts no new timer.
EventFilter::~EventFilter() {
  StopTimer(m_multiTapTimer);
  StopTimer(m_tapAndClickTimer);
  StopTimer(m_mouseTimer);
  sendAllPendingQueueEntriesNow();
  synthesizeRemainingEvents();
  sendAllPendingQueueEntriesNow();
}

void EventFilter::ApplyProfile(const Profile& profile) {
  setButton2EmulationScenario(profile.button2EmulationScenario());
  setButton3EmulationScenario(profile.button3EmulationScenario());
  for (int button : {2, 3}) {
    setClickWhileHoldingModifier(profile.clickWhileHoldingModifierForButton(button), button);
    setMultiTapModifier(profile.multiTapModifierForButton(button), button);
    setMultiTapDelay(profile.multiTapDelayForButton(button), button);
    setMultiTapCount(profile.multiTapCountForButton(button), button);
    setTapAndClickModifier(profile.tapAndClickModifierForButton(button), button);
    setTapAndClickButtonSpeed(profile.tapAndClickButtonSpeedForButton(button), button);
    setTapAndClickTimeout(profile.tapAndClickTimeoutForButton(button), button);
  }
}

void EventFilter::setView(ConnectionView* view) {
  m_view = view;
  if (m_keyEquivalents) m_keyEquivalents->setView(view);
}

// --- configuration ---

void EventFilter::SetScenario(int button, int scenario) {
  size_t i;
  if (!EmulationButtonIndex(button, &i)) return;
  // A scenario outside 0 to 3 is reported and treated as 0, which means no emulation. View-only
  // mode stores 0 whatever was asked.
  if (scenario < 0 || scenario > 3) {
    ReportInconsistency("unsupported emulation scenario for button %d", button);
    scenario = 0;
  }
  m_buttonEmulationScenario[i] = m_viewOnly ? 0 : scenario;
}

// Each generated setter stores the value as given and ignores a button that EmulationButtonIndex
// rejects.
#define VNCVIEWER_BUTTON_SETTER(name, member, type) \
  void EventFilter::name(type value, int button) {  \
    size_t i;                                       \
    if (EmulationButtonIndex(button, &i)) member[i] = value; \
  }
VNCVIEWER_BUTTON_SETTER(setClickWhileHoldingModifier, m_clickWhileHoldingModifier, uint32_t)
VNCVIEWER_BUTTON_SETTER(setMultiTapModifier, m_multiTapModifier, uint32_t)
VNCVIEWER_BUTTON_SETTER(setMultiTapDelay, m_multiTapDelay, double)
VNCVIEWER_BUTTON_SETTER(setMultiTapCount, m_multiTapCount, uint32_t)
VNCVIEWER_BUTTON_SETTER(setTapAndClickModifier, m_tapAndClickModifier, uint32_t)
VNCVIEWER_BUTTON_SETTER(setTapAndClickButtonSpeed, m_tapAndClickButtonSpeed, double)
VNCVIEWER_BUTTON_SETTER(setTapAndClickTimeout, m_tapAndClickTimeout, double)
#undef VNCVIEWER_BUTTON_SETTER

// --- timers ---

void EventFilter::StopTimer(std::shared_ptr<NSTimer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

std::shared_ptr<NSTimer> EventFilter::StartTimer(double seconds, void (EventFilter::*fired)()) {
  // Negative times count as 0 and the rest round to whole milliseconds, so 0.05 s becomes 50 ms.
  const auto ms = uint32_t(std::lround(std::max(0.0, seconds) * 1000.0));
  // Every timer is invalidated before the filter goes, so the block never outlives it.
  return NSTimer::scheduledTimer(ms, false, [this, fired](NSTimer&) { (this->*fired)(); });
}

// No further tap came in time, so the withheld modifier entries go out as ordinary key activity.
void EventFilter::MultiTapTimerFired() {
  m_multiTapTimer.reset();
  sendAllPendingQueueEntriesNow();
}

void EventFilter::TapAndClickTimerFired() {
  m_tapAndClickTimer.reset();
  sendAllPendingQueueEntriesNow();
}

void EventFilter::MouseTimerFired() {
  m_mouseTimer.reset();
  sendUnpublishedMouseMove();
  ViewerLog().debug("Sent Mouse Move.");
}

// --- platform events ---

void EventFilter::otherMouseDown(const ViewerEvent& event) {
  if (event.buttonNumber == 2) queueMouseDownEventFromEvent(event, 2);
}

void EventFilter::otherMouseUp(const ViewerEvent& event) {
  if (event.buttonNumber == 2) queueMouseUpEventFromEvent(event, 2);
}

void EventFilter::queueMouseDownEventFromEvent(const ViewerEvent& event, int button) {
  m_currentEventFlags = event.modifierFlags;
  // An emulated button that is still held is released first, so it cannot stay down beneath the
  // new press.
  if (m_emulationButton != 1) queueMouseUpEventFromEvent(event, int(m_emulationButton));
  Enqueue(QueuedEvent::mouseDownEventForButton(button, event.location, event.timestamp));
  sendAnyValidEventsToServerNow();
}

void EventFilter::queueMouseUpEventFromEvent(const ViewerEvent& event, int button) {
  m_currentEventFlags = event.modifierFlags;
  // While a button is emulated, the release is credited to it whatever button the caller names:
  // after a left press sent as button 3, the left release becomes button 3 up. Going back to 1
  // makes the next release ordinary.
  if (m_emulationButton != 1) {
    button = int(m_emulationButton);
    m_emulationButton = 1;
  }
  Enqueue(QueuedEvent::mouseUpEventForButton(button, event.location, event.timestamp));
  sendAnyValidEventsToServerNow();
}

void EventFilter::flagsChanged(const ViewerEvent& event) {
  m_currentEventFlags = event.modifierFlags;
  const uint32_t now = event.modifierFlags & kDeviceIndependentFlags;
  // XOR leaves just the flags that differ from the last call: with Shift held before, and Shift
  // and Control held now, only Control is queued, as a press. m_queuedModifiers follows what was
  // queued and m_pressedModifiers what was sent; they differ while a gesture is withheld.
  const uint32_t changed = m_queuedModifiers ^ now;
  m_queuedModifiers = now;
  for (uint32_t mask :
       {kShiftMask, kControlMask, kOptionMask, kCommandMask, kCapsLockMask, kNumericPadMask, kHelpMask}) {
    if (!(changed & mask)) continue;
    if (now & mask)
      queueModifierPressed(mask, event.timestamp);
    else
      queueModifierReleased(mask, event.timestamp);
  }
}

void EventFilter::queueModifierPressed(uint32_t mask, double timestamp) {
  Enqueue(QueuedEvent::modifierDownEvent(mask, timestamp));
  sendAnyValidEventsToServerNow();
}

void EventFilter::queueModifierReleased(uint32_t mask, double timestamp) {
  // Releasing the modifier ends the run of left presses that scenario 1 converts for that button.
  for (size_t i = 0; i < 2; ++i)
    if (m_buttonEmulationScenario[i] == 1 && m_clickWhileHoldingModifierStillDown[i] &&
        m_clickWhileHoldingModifier[i] == mask)
      m_clickWhileHoldingModifierStillDown[i] = false;
  Enqueue(QueuedEvent::modifierUpEvent(mask, timestamp));
  sendAnyValidEventsToServerNow();
}

// A one-shot check: when the event's Caps Lock flag disagrees with the state last sent, a made-up
// event goes through flagsChanged, so the change is queued ahead of the key being handled.
void EventFilter::UpdateCapsLockStateIfNecessary(uint32_t currentFlags) {
  if (!m_watchEventForCapsLock) return;
  m_watchEventForCapsLock = false;
  if ((currentFlags & kCapsLockMask) == (m_pressedModifiers & kCapsLockMask)) return;
  ViewerEvent current;
  current.modifierFlags = currentFlags;
  current.timestamp = NSDate::now();
  flagsChanged(current);
}

void EventFilter::QueueKeys(const ViewerEvent& event, bool down) {
  const auto& chars = event.characters;
  const auto& ignoring = event.charactersIgnoringModifiers;
  const size_t n = std::max(chars.size(), ignoring.size());
  // The two strings are walked in step, and where one is shorter the other fills in. With no
  // characters but "e" ignoring modifiers, one entry is queued with 'e' for both.
  for (size_t p = 0; p < n; ++p) {
    const char16_t c = p < chars.size() ? chars[p] : ignoring[p];
    const char16_t i = p < ignoring.size() ? ignoring[p] : chars[p];
    Enqueue(down ? QueuedEvent::keyDownEvent(c, i, event.timestamp) : QueuedEvent::keyUpEvent(c, i, event.timestamp));
    sendAnyValidEventsToServerNow();
  }
}

void EventFilter::keyDown(const ViewerEvent& event) {
  m_currentEventFlags = event.modifierFlags;
  UpdateCapsLockStateIfNecessary(event.modifierFlags);
  if (m_keyEquivalents && m_keyEquivalents->performEquivalentWithCharacters(event.characters, event.modifierFlags)) {
    // The modifier press that began the shortcut may still be withheld, and is dropped with the
    // rest of the queue. Its later release is dropped on sending, as the press was never recorded.
    discardAllPendingQueueEntries();
    return;
  }
  QueueKeys(event, true);
}

void EventFilter::keyUp(const ViewerEvent& event) {
  m_currentEventFlags = event.modifierFlags;
  UpdateCapsLockStateIfNecessary(event.modifierFlags);
  QueueKeys(event, false);
}

void EventFilter::mouseMoved(const ViewerEvent& event) {
  if (m_viewOnly) return;
  m_currentEventFlags = event.modifierFlags;
  StopTimer(m_mouseTimer);
  // From 10 the counter drops to 0, then ten moves raise it back to 10: moves 1 and 12 go at once,
  // 2 to 11 wait. Each waiting move restarts the timer, so without the forced ones a steady
  // movement would send nothing until it paused.
  const bool forced = g_mouseMoveCounter == 10;
  g_mouseMoveCounter = forced ? 0 : g_mouseMoveCounter + 1;
  m_lastMousePoint = event.location;
  m_unsentMouseMoveExists = true;
  if (forced) {
    ViewerLog().debug("Forced Mouse Move.");
    sendUnpublishedMouseMove();
    return;
  }
  ViewerLog().debug("Ignored Mouse Move.");
  m_mouseTimer = StartTimer(kMouseCoalesceSeconds, &EventFilter::MouseTimerFired);
}

void EventFilter::sendUnpublishedMouseMove() {
  if (!m_unsentMouseMoveExists) return;
  m_unsentMouseMoveExists = false;
  m_connection->mouseAt(m_lastMousePoint, m_pressedButtons);
}

void EventFilter::scrollWheel(const ViewerEvent& event) {
  if (m_viewOnly) return;
  m_currentEventFlags = event.modifierFlags;
  // Withheld entries go first so that the server sees them before the wheel step, which is a press
  // and release of bit 8 or 16 on top of the buttons already held.
  sendAllPendingQueueEntriesNow();
  const NSPoint at = m_view ? m_view->currentPointerLocation() : NSPoint{};
  clearUnpublishedMouseMove();
  m_connection->mouseAt(at, m_pressedButtons | (event.deltaY > 0 ? 8u : 16u));
  m_connection->mouseAt(at, m_pressedButtons);
}

void EventFilter::pasteString(const std::u16string& text) {
  UpdateCapsLockStateIfNecessary(m_currentEventFlags);
  const double timestamp = NSDate::now();
  // This flushes the queue, so earlier input goes out ahead of the text. The characters are then
  // queued without running the gesture handlers, which could otherwise withhold or discard
  // entries.
  clearAllEmulationStates();
  for (char16_t c : text) {
    if (c == u'\n') c = u'\r';
    Enqueue(QueuedEvent::keyDownEvent(c, c, timestamp));
    Enqueue(QueuedEvent::keyUpEvent(c, c, timestamp));
  }
  // Pasted text keeps its own case whatever Caps Lock says.
  const uint32_t capsLock = m_pressedModifiers & kCapsLockMask;
  // SendKeyEvent upper-cases ASCII while this bit is set, so 'a' would go out as 'A'. The bit is
  // hidden only locally, with no modifier event sent, and must stay clear until the flush is done.
  m_pressedModifiers &= ~kCapsLockMask;
  sendAllPendingQueueEntriesNow();
  m_pressedModifiers |= capsLock;
}

void EventFilter::clearAllEmulationStates() {
  sendAllPendingQueueEntriesNow();
  m_emulationButton = 1;
  m_clickWhileHoldingModifierStillDown = {false, false};
  StopTimer(m_multiTapTimer);
  StopTimer(m_tapAndClickTimer);
}

// Only queues the releases; the caller must flush. Buttons and modifiers are queued without
// checking each one, because sending drops a release for anything not down. m_pressedKeys is not
// changed while it is walked, since keys are erased only on sending.
void EventFilter::synthesizeRemainingEvents() {
  const double timestamp = NSDate::now();
  if (m_pressedButtons)
    for (int button : {1, 2, 3}) Enqueue(QueuedEvent::mouseUpEventForButton(button, NSPoint{}, timestamp));
  for (uint32_t key : m_pressedKeys) Enqueue(QueuedEvent::keyUpEvent(char16_t(key), char16_t(key), timestamp));
  if (m_pressedModifiers)
    for (uint32_t mask : {kShiftMask, kControlMask, kOptionMask, kCommandMask})
      Enqueue(QueuedEvent::modifierUpEvent(mask, timestamp));
}

// --- evaluation ---

unsigned EventFilter::HandlerResult(int button) {
  const int scenario = m_buttonEmulationScenario[size_t(button - 2)];
  switch (scenario) {
    case 0: return 0;
    case 1: return handleClickWhileHoldingForButton(button);
    case 2: return handleMultiTapForButton(button);
    case 3: return handleTapModifierAndClickForButton(button);
    default:
      ReportInconsistency("unsupported emulation scenario %d for button %d", scenario, button);
      return 0;
  }
}

void EventFilter::sendAnyValidEventsToServerNow() {
  const unsigned k2 = HandlerResult(2);
  const unsigned k3 = HandlerResult(3);
  const size_t keep = std::max(k2, k3);
  // The count is read after both handlers because they may empty or refill the queue. The more
  // cautious handler wins: a lone modifier press with results 1 and 0 gives keep 1 and count 1, so
  // nothing is sent yet.
  const size_t count = m_pendingEvents.size();
  if (keep == 0)
    sendAllPendingQueueEntriesNow();
  else if (keep < count)
    sendPendingQueueEntriesInRange(0, count - keep);
}

void EventFilter::sendAllPendingQueueEntriesNow() { sendPendingQueueEntriesInRange(0, m_pendingEvents.size()); }

void EventFilter::sendPendingQueueEntriesInRange(size_t location, size_t length) {
  if (location > m_pendingEvents.size()) return;
  // The range is cut to what exists: with 3 entries, location 1 and length 5 send the last 2.
  length = std::min(length, m_pendingEvents.size() - location);
  // Taken out first: sending may queue again (a release for an emulated button).
  std::deque<QueuedEvent> sending(m_pendingEvents.begin() + long(location),
                                  m_pendingEvents.begin() + long(location + length));
  m_pendingEvents.erase(m_pendingEvents.begin() + long(location), m_pendingEvents.begin() + long(location + length));
  for (const auto& event : sending) SendEvent(event);
}

// Setting m_emulationButton is what makes the next mouse release count for this button.
void EventFilter::QueueEmulatedMouseDown(int button, const QueuedEvent& basedOn) {
  m_emulationButton = uint32_t(button);
  Enqueue(QueuedEvent::mouseDownEventForButton(button, basedOn.locationInWindow(), basedOn.timestamp()));
}

// Scenario 1: a left press made while the chosen modifier is held becomes a press of this button.
// The modifier press waits alone in the queue until the next entry shows whether it is a gesture;
// anything but a left press sends both on unchanged.
unsigned EventFilter::handleClickWhileHoldingForButton(int button) {
  const size_t i = size_t(button - 2);
  const uint32_t m = m_clickWhileHoldingModifier[i];
  const size_t count = m_pendingEvents.size();
  if (count == 1) {
    // A copy, since discarding the queue would destroy the entry that the new press takes its
    // place and time from.
    const QueuedEvent e0 = m_pendingEvents[0];
    if (e0.type() == QueuedEvent::kQueuedModifierDownEvent && e0.modifier() == m) return 1;
    // The modifier press was swallowed by an earlier click and is still held, so further left
    // presses are converted without pressing it again.
    if (m_clickWhileHoldingModifierStillDown[i] && e0.type() == QueuedEvent::kQueuedMouse1DownEvent) {
      discardAllPendingQueueEntries();
      QueueEmulatedMouseDown(button, e0);
    }
    return 0;
  }
  if (count == 2) {
    const QueuedEvent e0 = m_pendingEvents[0];
    const QueuedEvent e1 = m_pendingEvents[1];
    if (e0.type() == QueuedEvent::kQueuedModifierDownEvent && e0.modifier() == m &&
        e1.type() == QueuedEvent::kQueuedMouse1DownEvent) {
      // The modifier press is discarded too, so the server sees a plain click of the emulated
      // button rather than one with a modifier.
      discardAllPendingQueueEntries();
      QueueEmulatedMouseDown(button, e1);
      m_clickWhileHoldingModifierStillDown[i] = true;
    }
  }
  return 0;
}

// Scenario 2: the modifier tapped n times clicks the button at the pointer. The queue must hold
// nothing but alternating presses and releases of that modifier; the first entry that breaks the
// pattern returns 0 and frees them all.
unsigned EventFilter::handleMultiTapForButton(int button) {
  const size_t i = size_t(button - 2);
  const uint32_t m = m_multiTapModifier[i];
  const uint32_t n = m_multiTapCount[i];
  StopTimer(m_multiTapTimer);
  unsigned k = 0;
  for (const auto& record : m_pendingEvents) {
    if (record.modifier() != m) return 0;
    const int wanted = k % 2 == 0 ? QueuedEvent::kQueuedModifierDownEvent : QueuedEvent::kQueuedModifierUpEvent;
    if (record.type() != wanted) return 0;
    ++k;
    // A tap is two entries, so with n = 2 the match comes at k = 4; at k = 3 the division still
    // gives 1. A count of 0 never matches.
    if (n > 0 && k / 2 == n) {
      discardAllPendingQueueEntries();
      const NSPoint at = m_view ? m_view->currentPointerLocation() : NSPoint{};
      // A move still waiting is older than this position and would pull the pointer back after the
      // click.
      clearUnpublishedMouseMove();
      m_connection->mouseAt(at, m_pressedButtons | (1u << (button - 1)));
      m_connection->mouseAt(at, m_pressedButtons);
      return 0;
    }
  }
  // The wait starts only after a complete tap, when k is even, so it limits the gap before the
  // next press and not how long the modifier is held.
  if (k > 0 && k % 2 == 0) m_multiTapTimer = StartTimer(m_multiTapDelay[i], &EventFilter::MultiTapTimerFired);
  return k;
}

// Scenario 3: one quick tap of the modifier arms the button, and the next left press becomes a
// press of it. Until then the tap is withheld, and the timeout sends it on if nothing follows.
unsigned EventFilter::handleTapModifierAndClickForButton(int button) {
  const size_t i = size_t(button - 2);
  const uint32_t m = m_tapAndClickModifier[i];
  if (m_pendingEvents.empty()) return 0;
  const QueuedEvent& first = m_pendingEvents[0];
  if (first.type() != QueuedEvent::kQueuedModifierDownEvent || first.modifier() != m) return 0;
  if (m_pendingEvents.size() >= 2) {
    const QueuedEvent& second = m_pendingEvents[1];
    if (second.type() != QueuedEvent::kQueuedModifierUpEvent || second.modifier() != m) return 0;
    // A modifier held longer than the button speed is ordinary use, so both entries are released.
    if (second.timestamp() - first.timestamp() > m_tapAndClickButtonSpeed[i]) return 0;
    // The third entry passes through here as well, and must not start a second timer over the
    // running one.
    if (!m_tapAndClickTimer)
      m_tapAndClickTimer = StartTimer(m_tapAndClickTimeout[i], &EventFilter::TapAndClickTimerFired);
    if (m_view) m_view->setCursorTo(button == 2 ? "rfbCursor2" : "rfbCursor3");
  }
  // The third entry settles the gesture: a left press is converted, Escape cancels it and is
  // swallowed with the tap, and anything else is sent after the tap as normal input.
  if (m_pendingEvents.size() >= 3) {
    const QueuedEvent third = m_pendingEvents[2];
    if (third.type() == QueuedEvent::kQueuedMouse1DownEvent) {
      discardAllPendingQueueEntries();
      QueueEmulatedMouseDown(button, third);
    } else if (third.type() == QueuedEvent::kQueuedKeyDownEvent && third.character() == kEscape) {
      discardAllPendingQueueEntries();
    }
    StopTimer(m_tapAndClickTimer);
    return 0;
  }
  return unsigned(m_pendingEvents.size());
}

// --- sending ---

void EventFilter::SendEvent(const QueuedEvent& event) {
  // Entries are dropped before the pressed state is touched, so view-only mode records nothing as
  // down. The comparisons below rely on the order of the type values: mouse, then key, then
  // modifier.
  if (m_viewOnly) return;
  if (event.type() <= QueuedEvent::kQueuedMouse3UpEvent)
    SendMouseEvent(event);
  else if (event.type() <= QueuedEvent::kQueuedKeyUpEvent)
    SendKeyEvent(event);
  else
    SendModifierEvent(event);
}

void EventFilter::SendMouseEvent(const QueuedEvent& event) {
  const int type = event.type();
  if (type < 0) {
    ReportInconsistency("unsupported event type");
    return;
  }
  // Even types are presses and odd ones releases, two for each button: type 4 gives bit 1 << 2, a
  // press with mask 4, and type 5 its release.
  const uint32_t bit = 1u << (type / 2);
  const bool press = type % 2 == 0;
  const uint32_t mask = press ? (m_pressedButtons | bit) : (m_pressedButtons & ~bit);
  // An unchanged mask means a repeated press, or a release of a button that is not down, so
  // nothing is sent.
  if (mask == m_pressedButtons) return;
  m_pressedButtons = mask;
  clearUnpublishedMouseMove();
  m_connection->mouseAt(event.locationInWindow(), mask);
}

void EventFilter::SendKeyEvent(const QueuedEvent& event) {
  char16_t c = event.characterIgnoringModifiers();
  // The key is remembered before upper-casing, so its release is still matched if Caps Lock
  // changes in between. With Caps Lock on, 'a' is sent as 'A' but stored as 'a'.
  const uint32_t key = c;
  if ((m_pressedModifiers & kCapsLockMask) && c < 128) c = char16_t(std::toupper(int(c)));
  if (event.type() == QueuedEvent::kQueuedKeyDownEvent) {
    // The waiting move goes first, so the server has the pointer in place when the key arrives. A
    // repeated press leaves the set as it is but is still sent.
    sendUnpublishedMouseMove();
    m_pressedKeys.insert(key);
    m_connection->sendKey(c, true);
    return;
  }
  if (!m_pressedKeys.count(key)) return;
  sendUnpublishedMouseMove();
  m_pressedKeys.erase(key);
  m_connection->sendKey(c, false);
}

void EventFilter::SendModifierEvent(const QueuedEvent& event) {
  const uint32_t mask = event.modifier();
  if (event.type() == QueuedEvent::kQueuedModifierDownEvent) {
    sendUnpublishedMouseMove();
    m_pressedModifiers |= mask;
    m_connection->sendModifier(mask, true);
    return;
  }
  // Drops the release of a modifier whose press was used up by a gesture or a shortcut and never
  // reached the server.
  if (!(m_pressedModifiers & mask)) return;
  sendUnpublishedMouseMove();
  m_pressedModifiers &= ~mask;
  m_connection->sendModifier(mask, false);
}

}  // namespace vncviewer
