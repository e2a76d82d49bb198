#pragma once
// The application's menu bar and the About window. The bar is built in code: top-level
// menus at positions 0 application, 1 Meeting, 2 Share, 3 Layout, 4 Window, 5 Help, each
// item reachable through its accessor. The controller titles every item from the string
// tables, binds the items it serves itself (About, Preferences, Upload Log, Quit), and
// offers the operations with which the meeting window switches the Meeting, Share and
// Layout menus on and off, adds the split-screen items, ticks the current layout and
// re-titles the chair, main-speaker, speak and desktop-share items.
//
// The first controller that calls initInstance becomes the shared one and its bar the
// application's main menu. It is also the preferences entry of AppWindows, so the login
// window's settings item opens the same preferences window.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindowController.h"
#include "ui/foundation/support/AppWindows.h"

class RoomWndStateObj;
class UploadLogWindowController;

class KQMainMenuController final : public NSResponder, public IPreferencesWindow {
 public:
  // Top-level menus by position.
  enum Menu : long { kAppMenu = 0, kMeetingMenu = 1, kShareMenu = 2, kLayoutMenu = 3, kWindowMenu = 4, kHelpMenu = 5 };
  // The split-screen items in the order they are added: tag, title key.
  struct SplitItem {
    long tag;
    const char* key;
  };
  static const SplitItem kSplitItems[12];

  // A controller with its bar and About window built, not yet shared.
  static std::shared_ptr<KQMainMenuController> make();
  static std::shared_ptr<KQMainMenuController> instance();
  // Ends the shared controller: no main menu, no preferences entry.
  static void releaseInstance();
  ~KQMainMenuController() override;

  void initInstance();
  void initAction();
  void languageChanged();
  void initPrivacyButton();
  void goToPrivacy();
  void onAbout();
  void aboutCloseAction();
  void onUploadLog();
  void onSystemSet() override;
  void closeSystemSet() override;
  void onQuit();
  void resetQuitAction();
  void setEnabledMeetingMenu(bool enabled);
  void setEnabledShareMenu(bool enabled);
  void setEnabledLayoutMenu(bool enabled);
  void initSplitScreenMenu();
  void addLayoutMenuItemWithTittle(const std::string& title, long tag);
  // An empty action clears it.
  void setSplitScreenMenuAction(const std::string& action);
  void setStandardLayoutMenuAction(const std::string& action);
  void setTrainLayoutMenuAction(const std::string& action);
  // Empties the Layout menu when the open meeting window's product type is not 0.
  void setWndState(const RoomWndStateObj& state);
  void updateChairMenuItem(bool enabled, long state);
  // state 0 none, 1 applying, 2 granted.
  void updateMainMenuItem(bool enabled, long state);
  void updateSpeakerMenuItem(bool enabled, long state);
  void updateDesktopShareMenuItem(long state);
  void updateShareMenu();

  // The privacy page: the build setting "PrivacyPageUrl" when it is an absolute https
  // address, else nothing.
  static std::optional<std::string> privacyAddress(const std::string& setting);

  bool performAction(const std::string& action, const Id& sender) override;

  // The bar and its top-level menus.
  const std::shared_ptr<NSMenu>& mainMenu() const { return m_mainMenu; }
  std::shared_ptr<NSMenu> menuAtIndex(long index) const;
  // The About window and its parts.
  std::shared_ptr<NSWindowController> wndCtrl_About() const { return m_about; }
  std::shared_ptr<NSImageView> img_ProgramLogo;
  std::shared_ptr<NSTextField> lab_ProgramName, lab_ProgramVersion, lab_ProgramRight;
  std::shared_ptr<NSButton> privacyButton;
  // The items.
  NSMenuItemRef menuItem_About, menuItem_SystemSet, menuItem_Services, menuItem_Hide, menuItem_HideOther,
      menuItem_ShowAll, menuItem_Quit, menuItem_Share, menuItem_WhiteBoard, menuItem_Doucment, menuItem_ApplyChair,
      menuItem_ApplyMain, menuItem_ApplySpeak, menuItem_AVSet, menuItem_MeetingInfo, menuItem_StandardLayout,
      menuItem_TrainLayout, menuItem_Min, menuItem_Zoom, menuItem_Bring, menuItem_KQHelp, menuItem_UploadLog;
  std::shared_ptr<UploadLogWindowController> uploadLogWindowController;
  std::shared_ptr<IPreferencesWindowController> preferencesWindowController;

  KQMainMenuController() = default;

 private:
  void BuildMenuBar();
  void BuildAboutWindow();
  void SetMenuEnabled(long index, bool enabled);
  void TitleMeetingItem(const NSMenuItemRef& item, long state, const char* applyKey, const char* applyingKey,
                        const char* giveUpKey);

  std::shared_ptr<NSMenu> m_mainMenu;
  std::shared_ptr<NSWindowController> m_about;
  Id m_languageObserver;
};
