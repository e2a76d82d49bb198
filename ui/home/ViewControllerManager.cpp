/*
 * Holds the application step and the home window controller, and picks who answers for the meeting
 * window: the installed one or the placeholder. Showing home and going back to login use mainSplit
 * and so may create the controller; hiding it or asking for its window reads the member and
 * creates nothing.
 */
#include "ui/home/ViewControllerManager.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"

ViewControllerManager& ViewControllerManager::sharedInstance() {
  static ViewControllerManager manager;
  return manager;
}

void ViewControllerManager::install() { UiServices::setHomeWindow(this); }

void ViewControllerManager::uninstall() {
  // Another home window installed in the meantime stays in place.
  if (UiServices::homeWindow() == this) UiServices::setHomeWindow(nullptr);
}

std::shared_ptr<BLMainSplitViewController> ViewControllerManager::mainSplit() {
  if (!m_mainSplit) m_mainSplit = BLMainSplitViewController::makeInWindow();
  return m_mainSplit;
}

void ViewControllerManager::setCurrentStep(uint64_t step) {
  // Stored before the post, so an observer that reads step() already gets the new value.
  m_currentStep = step;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationAppStepTypeChange,
                                                             NSNumber::numberWithInteger(static_cast<long>(step)));
}

// Both this pointer and the placeholder's are not owned: whoever sets them must keep the object
// alive or set nil again.
PaasOnlineManager& ViewControllerManager::presence() const {
  return m_presence ? *m_presence : PaasOnlineManager::instance();
}

void ViewControllerManager::showHomeWindow() { bl_showWindow(*mainSplit()); }

void ViewControllerManager::hideHomeWindow() {
  if (!m_mainSplit) return;
  if (auto window = bl_window(*m_mainSplit)) window->hideWindow();
}

void ViewControllerManager::back2Login() { mainSplit()->back2Login(); }

std::shared_ptr<NSWindow> ViewControllerManager::homeWindow() const {
  return m_mainSplit ? bl_window(*m_mainSplit) : nullptr;
}

void ViewControllerManager::quitStartup() { KQWndStartupRoomCtrl::instance()->quitStartup(); }

void ViewControllerManager::quitMeetingRoom() {
  auto* frames = UiServices::meetingFrameClass();
  // The placeholder's way out goes on to the login window through this manager itself.
  if (!(frames && frames->bExistInstance()) && m_meetingPlaceholder && m_meetingPlaceholder->meetingWindow())
    return m_meetingPlaceholder->quitMeetingRoom();
  if (frames && frames->bExistInstance()) frames->quitMeetingRoom();
  // The meeting's own way out shows home; this one goes on to the login window.
  back2Login();
}

// The placeholder is asked only when there is no meeting window instance.
std::shared_ptr<NSWindow> ViewControllerManager::meetingWindow() const {
  if (auto* meeting = IMeetingWindow::instance()) return meeting->window();
  return m_meetingPlaceholder ? m_meetingPlaceholder->meetingWindow() : nullptr;
}
