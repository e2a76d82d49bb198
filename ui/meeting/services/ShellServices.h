#pragma once
// What the meeting window uses of the application shell that the shell's landed classes
// do not already offer: the main menu, the join history and the exit dialog. The front
// service (MeetingFrontService), the login window (KQWndLoginCtrl), the signed-in user
// (KQDataManager), the language panel (LanguagePanel) and the global helpers
// (GlobalMethods, KQMediaAuthorizationManager) are called as they are. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NSMenuItem;
class NSWindow;
class RoomWndStateObj;
class TagJoinMeetingRecordObj;

// The main menu (KQMainMenuController); the meeting window holds it weakly.
class IMainMenu {
 public:
  virtual ~IMainMenu() = default;
  // Shows the preferences window; closeSystemSet closes it.
  virtual void onSystemSet() = 0;
  virtual void closeSystemSet() = 0;
  // Every item of the second, fourth and third top-level menu.
  virtual void setEnabledMeetingMenu(bool enabled) = 0;
  virtual void setEnabledLayoutMenu(bool enabled) = 0;
  virtual void setEnabledShareMenu(bool enabled) = 0;
  // Quit terminates the application again.
  virtual void resetQuitAction() = 0;
  enum class Item { Quit, ApplyChair, ApplyMain, ApplySpeak, AVSet, MeetingInfo, Share, WhiteBoard, Doucment };
  // The item whose target and action the meeting window sets; null when none.
  virtual std::shared_ptr<NSMenuItem> menuItem(Item item) = 0;
  virtual void initSplitScreenMenu() = 0;
  // The actions of the layout entries (split count, standard, train); empty clears them.
  virtual void setSplitScreenMenuAction(std::function<void(int64_t tag)> action) = 0;
  virtual void setStandardLayoutMenuAction(std::function<void()> action) = 0;
  virtual void setTrainLayoutMenuAction(std::function<void()> action) = 0;
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>& state) = 0;
  virtual void updateShareMenu() = 0;
  virtual void updateChairMenuItem(bool enabled, int64_t state) = 0;
  virtual void updateSpeakerMenuItem(bool enabled, int64_t audioState) = 0;
  virtual void updateDesktopShareMenuItem(int64_t state) = 0;
};

// The join history (KQJoinDropdownService addJoinMeetingDropdown:).
class IJoinDropdown {
 public:
  virtual ~IJoinDropdown() = default;
  virtual void addJoinMeetingDropdown(const std::shared_ptr<TagJoinMeetingRecordObj>& record) = 0;
};

// The exit dialog (ExitWindowController): each button closes the window, then runs its
// block. The end button shows only for a chair (bUserRight 3).
class IExitWindow {
 public:
  virtual ~IExitWindow() = default;
  virtual void setLeaveActionCallBack(std::function<void()> block) = 0;
  virtual void setCloseActionCallBack(std::function<void()> block) = 0;
  virtual void showWithUserRight(int64_t userRight) = 0;
  virtual std::shared_ptr<NSWindow> window() = 0;
};
