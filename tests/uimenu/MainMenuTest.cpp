// The menu bar: every title from its keys in both languages, the documents item by
// login kind, the Help item by the manual's name, the About window, the split items by
// the room's video count, the layout ticks, the meeting items, the Share menu over the
// real role-permission engine, and the three situations the meeting window drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempDir.h"
#include "tests/uimenu/MenuFixture.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/app/menu/UploadLogWindowController.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/WndStateObjects.h"

namespace menutest {
namespace {

using Menu = KQMainMenuController;

// Gives each test a menu of its own, built in SetUp and dropped in TearDown, and reads the Layout
// menu back as plain lists of tags so that a whole state can be compared at once.
class MainMenu : public MenuFixture {
 protected:
  // languageChanged comes last: the items get their titles from it, so they must exist by then.
  // The split items are not made here; until initSplitScreenMenu runs, the Layout menu holds just
  // the standard and training items.
  void SetUp() override {
    MenuFixture::SetUp();
    menu = Menu::make();
    menu->initInstance();
    menu->initAction();
    menu->languageChanged();
  }
  // The menu goes before the base fixture is torn down, and both references to it are let go: the
  // class's own through releaseInstance, then the test's.
  void TearDown() override {
    Menu::releaseInstance();
    menu.reset();
    MenuFixture::TearDown();
  }
  std::vector<std::string> Titles(long index) {
    std::vector<std::string> titles;
    for (const auto& item : menu->menuAtIndex(index)->itemArray()) titles.push_back(item->title());
    return titles;
  }
  // Tags come in menu order, not sorted, which is why the expected lists end in 3. The standard
  // and training items have no positive tag, so they stay out of the list although they are
  // visible.
  std::vector<long> VisibleTags() {
    std::vector<long> tags;
    for (const auto& item : menu->menuAtIndex(Menu::kLayoutMenu)->itemArray())
      if (item->tag() > 0 && !item->isHidden()) tags.push_back(item->tag());
    return tags;
  }
  // The standard and training items are recognised by identity and reported as -1 and -2; a split
  // item reports its own tag. Since the result is a list, a tick left behind on a second item
  // shows up as an extra entry.
  std::vector<long> TickedTags() {
    std::vector<long> tags;
    for (const auto& item : menu->menuAtIndex(Menu::kLayoutMenu)->itemArray())
      if (item->state() == NSMenuItem::kStateOn) tags.push_back(item == menu->menuItem_TrainLayout ? -2 : item == menu->menuItem_StandardLayout ? -1 : item->tag());
    return tags;
  }
  std::shared_ptr<Menu> menu;
};

TEST_F(MainMenu, EveryTitleComesFromItsKeysInEnglishAndChinese) {
  // The split items must exist before the loop, which looks each of them up by tag.
  menu->initSplitScreenMenu();
  for (const char* code : {"en", "zh-Hans"}) {
    SCOPED_TRACE(code);
    SwitchLanguage(code);
    const std::string product = Text("ProductName");
    struct Row {
      NSMenuItemRef item;
      std::vector<const char*> keys;  // joined with nothing between
    };
    // Reaches a title of the bar itself by position, 0 for the program's menu up to 5 for Help;
    // the named menu items are entries inside those menus.
    auto top = [&](long i) { return menu->mainMenu()->itemAtIndex(i); };
    // The order of the keys is the order of the words: the product name ends the About, Hide and
    // Quit titles but begins the Help item's.
    const Row rows[] = {
        {top(0), {"ProductName"}},
        {menu->menuItem_About, {"About", "ProductName"}},
        {menu->menuItem_SystemSet, {"mainmenu_MenuItem_SystemSet"}},
        {menu->menuItem_Services, {"mainmenu_MenuItem_Services"}},
        {menu->menuItem_Hide, {"mainmenu_MenuItem_Hide", "ProductName"}},
        {menu->menuItem_HideOther, {"mainmenu_MenuItem_HideOther"}},
        {menu->menuItem_ShowAll, {"mainmenu_MenuItem_ShowAll"}},
        {menu->menuItem_Quit, {"mainmenu_MenuItem_Quit", "ProductName"}},
        {top(1), {"mainmenu_MenuItem_Meeting"}},
        {menu->menuItem_ApplyChair, {"mainmenu_MenuItem_ApplyChair"}},
        {menu->menuItem_ApplyMain, {"mainmenu_MenuItem_ApplyMain"}},
        {menu->menuItem_ApplySpeak, {"mainmenu_MenuItem_ApplySpeak"}},
        {menu->menuItem_AVSet, {"mainmenu_MenuItem_AVSetting"}},
        {menu->menuItem_MeetingInfo, {"mainmenu_MenuItem_MeetingInfo"}},
        {top(2), {"mainmenu_MenuItem_Share"}},
        {menu->menuItem_Share, {"mainmenu_MenuItem_DesktopShare"}},
        {menu->menuItem_WhiteBoard, {"mainmenu_MenuItem_WhiteBoard"}},
        {menu->menuItem_Doucment, {"mainmenu_MenuItem_document"}},
        {top(3), {"mainmenu_MenuItem_Layout"}},
        {menu->menuItem_StandardLayout, {"mainmenu_MenuItem_Layout_Standard"}},
        {menu->menuItem_TrainLayout, {"mainmenu_MenuItem_Layout_Train"}},
        {top(4), {"mainmenu_MenuItem_Window"}},
        {menu->menuItem_Min, {"mainmenu_MenuItem_Min"}},
        {menu->menuItem_Zoom, {"mainmenu_MenuItem_Zoom"}},
        {menu->menuItem_Bring, {"mainmenu_MenuItem_Bring"}},
        {top(5), {"mainmenu_MenuItem_Help"}},
        {menu->menuItem_KQHelp, {"ProductName", "mainmenu_MenuItem_KQHelp"}},
        {menu->menuItem_UploadLog, {"UploadLog"}},
    };
    for (const auto& row : rows) {
      std::string expected;
      for (const char* key : row.keys) {
        // A key absent from the table would otherwise pass unseen if the lookup handed the key
        // back, because the title and the expected text would then both be the key.
        EXPECT_NE(Text(key), key) << "the table lacks " << key;
        expected += Text(key);
      }
      EXPECT_EQ(row.item->title(), expected) << row.keys.front();
    }
    // The split items are checked against the menu's own table of tags and keys, so an entry added
    // there is covered here without a new row.
    for (const auto& split : Menu::kSplitItems) {
      EXPECT_NE(Text(split.key), split.key);
      EXPECT_EQ(menu->menuAtIndex(Menu::kLayoutMenu)->itemWithTag(split.tag)->title(), Text(split.key));
    }
    // The About window.
    EXPECT_EQ(menu->lab_ProgramName->stringValue(), product);
    EXPECT_EQ(menu->lab_ProgramVersion->stringValue(), "3.16.2");
    EXPECT_EQ(menu->lab_ProgramRight->stringValue(), Text("CopyRight"));
    EXPECT_EQ(menu->privacyButton->title(), Text("Privacy"));
  }
  // The loop ended on zh-Hans, so these lookups are still Chinese. The literal pins the joined
  // form, with no space between the two parts.
  EXPECT_EQ(Text("About") + Text("ProductName"), "关于Corvalink");
}

TEST_F(MainMenu, DocumentsOrPicturesByLoginKindAndAgainAfterALanguageChange) {
  struct Case {
    long kind;
    const char* key;
  } cases[] = {{0, "mainmenu_MenuItem_document"}, {1, "mainmenu_MenuItem_pictures"}, {2, "mainmenu_MenuItem_document"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The kind is set before the switch because the title is chosen during the language change;
    // set afterwards, it would show only at the next one.
    LoginKind(c.kind);
    SwitchLanguage("zh-Hans");
    EXPECT_EQ(menu->menuItem_Doucment->title(), Text(c.key));
    SwitchLanguage("en");
    EXPECT_EQ(menu->menuItem_Doucment->title(), Text(c.key));
  }
  // Only a language change re-titles: a new login kind alone keeps the old title.
  LoginKind(0);
  SwitchLanguage("en");
  LoginKind(1);
  EXPECT_EQ(menu->menuItem_Doucment->title(), "Documents");
  // The language is already English here. Announcing it again still rebuilds the titles, and that
  // is what brings in the new login kind.
  SwitchLanguage("en");
  EXPECT_EQ(menu->menuItem_Doucment->title(), "Pictures");
}

TEST_F(MainMenu, SplitItemsByTheRoomsVideoCountForPublicLoginsOnly) {
  // The limit for the cases below. With 9 videos, kinds 0 and 2 keep the splits up to 9 and lose
  // 12 to 64, while kind 1 keeps all twelve whatever the room allows.
  Room(9);
  struct Case {
    long kind;
    std::vector<long> visible;
  } cases[] = {
      {0, {1, 2, 4, 6, 9, 3}},
      {2, {1, 2, 4, 6, 9, 3}},
      {1, {1, 2, 4, 6, 9, 12, 16, 25, 36, 49, 64, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each case starts from a new menu without split items, so nothing hidden or shown for the
    // previous kind can decide the result. The login kind has to be in place before
    // initSplitScreenMenu, which applies it.
    Menu::releaseInstance();
    menu = Menu::make();
    menu->initInstance();
    menu->initAction();
    LoginKind(c.kind);
    menu->initSplitScreenMenu();
    EXPECT_EQ(VisibleTags(), c.visible);
    // The standard and training items are never hidden.
    EXPECT_FALSE(menu->menuItem_StandardLayout->isHidden() || menu->menuItem_TrainLayout->isHidden());
  }
  // Twice adds no duplicate: two layout items and twelve split items.
  menu->initSplitScreenMenu();
  EXPECT_EQ(menu->menuAtIndex(Menu::kLayoutMenu)->numberOfItems(), 14);
}

// The open meeting window as the menu asks it: its product type only.
class ProductTypeWindow final : public IMeetingWindow {
 public:
  // The object is the current meeting window for exactly as long as it lives: it registers a plain
  // pointer to itself and clears it on destruction. The destructor sets null and does not bring
  // back an earlier instance, so two of these should not overlap.
  explicit ProductTypeWindow(int32_t type) : m_type(type) { IMeetingWindow::setInstance(this); }
  ~ProductTypeWindow() { IMeetingWindow::setInstance(nullptr); }
  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() const override { return nullptr; }
  int32_t productType() const override { return m_type; }

 private:
  int32_t m_type;
};

TEST_F(MainMenu, TheWindowStateTicksOneLayout) {
  menu->initSplitScreenMenu();
  struct Case {
    const char* name;
    int32_t mode;
    int32_t split;
    // All cases run on one menu, so each must also clear the tick of the one before. The last
    // shows it: after nine videos ticked item 9, a split of 7 matches no item and must leave
    // nothing ticked.
    std::vector<long> ticked;  // -1 standard, -2 training
  } cases[] = {
      {"standard", 1, 9, {-1}},
      {"training, not picture in picture", 2, 3, {-2}},
      {"picture in picture", 0, 3, {3}},
      {"nine videos", 3, 9, {9}},
      {"a split with no item", 3, 7, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWndStateObj state;
    state.layoutMode = c.mode;
    // The split number travels as the user data of the state's split area. It counts only in some
    // modes: the training case carries 3 and mode 2, and must tick the training item, not item 3,
    // while mode 0 with the same 3 ticks item 3.
    state.splitArea->userData = c.split;
    menu->setWndState(state);
    EXPECT_EQ(TickedTags(), c.ticked);
  }
  // A meeting window of another product type empties the Layout menu.
  ProductTypeWindow other(1);
  // A state with its default values is enough, since the product type alone decides here. The
  // items are removed, not hidden: the count falls to 0, the standard and training items included.
  RoomWndStateObj state;
  menu->setWndState(state);
  EXPECT_EQ(menu->menuAtIndex(Menu::kLayoutMenu)->numberOfItems(), 0);
}

TEST_F(MainMenu, MeetingItemsShowTheirStateInTitleAndTick) {
  struct Case {
    const char* name;
    // Pointers to members let one loop drive three update methods and three items. The methods
    // share a signature: whether the item is enabled, then its state.
    void (Menu::*update)(bool, long);
    NSMenuItemRef Menu::*item;
    long state;
    const char* key;
    // Applying changes the title but sets no tick; for speaker and main the tick comes with state
    // 2. The chair has no applying state here, so its tick comes with 1.
    long tick;
  } cases[] = {
      {"speak: none", &Menu::updateSpeakerMenuItem, &Menu::menuItem_ApplySpeak, 0, "mainmenu_MenuItem_ApplySpeak", 0},
      {"speak: applying", &Menu::updateSpeakerMenuItem, &Menu::menuItem_ApplySpeak, 1,
       "mainframeWnd_toolbarItem_ApplySpeaking", 0},
      {"speak: granted", &Menu::updateSpeakerMenuItem, &Menu::menuItem_ApplySpeak, 2, "mainmenu_MenuItem_GiveupSpeak", 1},
      {"main: applying", &Menu::updateMainMenuItem, &Menu::menuItem_ApplyMain, 1, "mainframeWnd_toolbarItem_ApplyMaining",
       0},
      {"main: granted", &Menu::updateMainMenuItem, &Menu::menuItem_ApplyMain, 2, "mainmenu_MenuItem_GiveupMain", 1},
      {"chair: held", &Menu::updateChairMenuItem, &Menu::menuItem_ApplyChair, 1, "MainToolMoreGiveupChair", 1},
      {"chair: not held", &Menu::updateChairMenuItem, &Menu::menuItem_ApplyChair, 0, "mainmenu_MenuItem_ApplyChair", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ((*menu).*c.update)(false, c.state);
    // Title and tick are checked while the item is disabled, so they must follow the state
    // whatever the first argument is. The second call changes that argument alone and must enable
    // the item again.
    const NSMenuItemRef& item = (*menu).*c.item;
    EXPECT_EQ(item->title(), Text(c.key));
    EXPECT_EQ(item->state(), c.tick);
    EXPECT_FALSE(item->isEnabled());
    ((*menu).*c.update)(true, c.state);
    EXPECT_TRUE(item->isEnabled());
  }
  // The chair's title follows its state through a language change too.
  menu->updateChairMenuItem(true, 1);
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(menu->menuItem_ApplyChair->title(), "放弃主席");
  menu->updateDesktopShareMenuItem(1);
  EXPECT_EQ(menu->menuItem_Share->title(), Text("mainmenu_MenuItem_StopShare"));
  EXPECT_EQ(menu->menuItem_Share->state(), NSMenuItem::kStateOn);
  menu->updateDesktopShareMenuItem(0);
  EXPECT_EQ(menu->menuItem_Share->title(), Text("mainmenu_MenuItem_DesktopShare"));
}

TEST_F(MainMenu, TheShareMenuFollowsTheRolesOfTheEngine) {
  struct Case {
    std::vector<std::string> held;
    bool screen, whiteBoard;
  } cases[] = {
      {{}, false, false},
      {{"Appshare", "CreateAppshare"}, true, false},
      {{"Appshare"}, false, false},
      {{"Whiteboard", "CreateWhiteboard"}, false, true},
      {{"Appshare", "CreateAppshare", "Whiteboard", "CreateWhiteboard"}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held.size());
    Roles(c.held);
    auto helper = RolePermissionManager::shared().shareHelper();
    // Fetched again for each case, after the roles are set.
    ASSERT_TRUE(helper);
    // The engine's answer, through the helper, decides.
    ASSERT_EQ(helper->screenShare(), c.screen);
    ASSERT_EQ(helper->whiteBoardShare(), c.whiteBoard);
    menu->updateShareMenu();
    EXPECT_EQ(menu->menuItem_Share->isEnabled(), c.screen);
    EXPECT_EQ(menu->menuItem_WhiteBoard->isEnabled(), c.whiteBoard);
    EXPECT_EQ(menu->menuItem_Doucment->isEnabled(), c.whiteBoard);
    // The document item follows the white board right, not the screen share right, and without it
    // is hidden as well as disabled.
    EXPECT_EQ(menu->menuItem_Doucment->isHidden(), !c.whiteBoard);
  }
}

// The meeting window as it drives the menu: it binds the items on entering and clears
// them on leaving, and records the actions that reach it.
class MenuMeetingWindow final : public NSResponder {
 public:
  // The log belongs to the test and is written through a plain pointer, so it must outlive every
  // action that can reach this object.
  explicit MenuMeetingWindow(std::vector<std::string>* log) : m_log(log) {}
  // Returning true ends the search along the responder chain. The tag is added only when it is not
  // zero, so split item 4 is logged as "onSplitScreen: 4" and the white board item as
  // "onWhiteBoard:".
  bool performAction(const std::string& action, const Id& sender) override {
    auto item = ns_cast<NSMenuItem>(sender);
    m_log->push_back(action + (item && item->tag() ? " " + std::to_string(item->tag()) : ""));
    return true;
  }
  // Call this only on an object owned by a shared_ptr, as shared_from_this requires. The Quit item
  // is bound here too, so during a meeting it asks the meeting window instead of ending the
  // program.
  void enter(Menu& menu) {
    auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
    menu.setEnabledMeetingMenu(true);
    for (const auto& [item, action] : {std::pair{menu.menuItem_ApplyChair, "onApplyChair:"},
                                       std::pair{menu.menuItem_ApplyMain, "onApplyMain:"},
                                       std::pair{menu.menuItem_ApplySpeak, "onApplySpeak:"},
                                       std::pair{menu.menuItem_AVSet, "onAVSet:"},
                                       std::pair{menu.menuItem_MeetingInfo, "onMeetingInfo:"},
                                       std::pair{menu.menuItem_Share, "onDesktopShare:"},
                                       std::pair{menu.menuItem_WhiteBoard, "onWhiteBoard:"},
                                       std::pair{menu.menuItem_Doucment, "onDocument:"},
                                       std::pair{menu.menuItem_Quit, "onQuit:"}}) {
      item->setTarget(self);
      item->setAction(action);
    }
    menu.setEnabledShareMenu(true);
    // Runs after the whole Share menu is turned on, so that the roles have the last word on each
    // item.
    menu.updateShareMenu();
    menu.setEnabledLayoutMenu(true);
    // The split items are made before their action is handed out. They get an action but no
    // target, so choosing one sends it along the responder chain.
    menu.initSplitScreenMenu();
    menu.setSplitScreenMenuAction("onSplitScreen:");
    menu.setStandardLayoutMenuAction("onStandardLayout:");
    menu.setTrainLayoutMenuAction("onTrainLayout:");
  }
  // Undoes enter. Four items lose target and action here, the layout items lose their action
  // through the menu's setters, and resetQuitAction makes the menu the target of Quit again.
  void leave(Menu& menu) {
    for (const auto& item : {menu.menuItem_ApplyChair, menu.menuItem_ApplyMain, menu.menuItem_ApplySpeak, menu.menuItem_Share}) {
      item->setTarget(nullptr);
      item->setAction({});
    }
    menu.setEnabledMeetingMenu(false);
    menu.setEnabledShareMenu(false);
    menu.setEnabledLayoutMenu(false);
    menu.setSplitScreenMenuAction({});
    menu.setStandardLayoutMenuAction({});
    menu.setTrainLayoutMenuAction({});
    menu.resetQuitAction();
  }

 private:
  std::vector<std::string>* m_log;
};

TEST_F(MainMenu, ThreeSituationsEnableAndBindTheMenus) {
  Roles({"Appshare", "CreateAppshare", "Whiteboard", "CreateWhiteboard"});
  Room(4);
  std::vector<std::string> log;
  auto meeting = std::make_shared<MenuMeetingWindow>(&log);
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled);
  // Actions sent without a target reach the recorder this way: from the key window on to its next
  // responder.
  window->setNextResponder(meeting);
  // Finds the item by identity and performs it by its index, as a user's choice would. The result
  // is false when the item is not in that menu, and also when the menu refuses it because it is
  // disabled or hidden.
  auto choose = [&](long menuIndex, const NSMenuItemRef& item) {
    auto m = menu->menuAtIndex(menuIndex);
    for (long i = 0; i < m->numberOfItems(); ++i)
      if (m->itemAtIndex(i) == item) return m->performActionForItemAtIndex(i);
    return false;
  };
  auto enabled = [&](long menuIndex) {
    std::vector<bool> flags;
    for (const auto& item : menu->menuAtIndex(menuIndex)->itemArray()) flags.push_back(item->isEnabled());
    return flags;
  };
  // After launch: the launch sequence turns Meeting and Layout off; Quit terminates.
  menu->setEnabledMeetingMenu(false);
  menu->setEnabledLayoutMenu(false);
  EXPECT_EQ(enabled(Menu::kMeetingMenu), std::vector<bool>(5, false));
  // Two items, because initSplitScreenMenu has not run yet.
  EXPECT_EQ(enabled(Menu::kLayoutMenu), std::vector<bool>(2, false));
  EXPECT_FALSE(choose(Menu::kMeetingMenu, menu->menuItem_ApplyChair));
  EXPECT_TRUE(choose(Menu::kAppMenu, menu->menuItem_Quit));
  EXPECT_FALSE(NSApplication::shared()->isTerminated()) << "terminateApp posts the termination";
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(NSApplication::shared()->isTerminated());
  // Drops the terminated application, so that the check for the meeting below starts from one that
  // has not ended.
  NSApplication::setShared(nullptr);

  // In a meeting: bound to the meeting window, split items up to the room's count.
  LoginKind(0);
  meeting->enter(*menu);
  window->makeKeyAndOrderFront();
  EXPECT_EQ(enabled(Menu::kMeetingMenu), std::vector<bool>(5, true));
  // Kind 0 is limited by the room's 4 videos, so 6 and above are hidden and 1, 2, 4 and 3 remain.
  EXPECT_EQ(VisibleTags(), (std::vector<long>{1, 2, 4, 3}));
  EXPECT_TRUE(choose(Menu::kMeetingMenu, menu->menuItem_ApplyChair));
  EXPECT_TRUE(choose(Menu::kShareMenu, menu->menuItem_WhiteBoard));
  EXPECT_TRUE(choose(Menu::kLayoutMenu, menu->menuAtIndex(Menu::kLayoutMenu)->itemWithTag(4)));
  EXPECT_FALSE(choose(Menu::kLayoutMenu, menu->menuAtIndex(Menu::kLayoutMenu)->itemWithTag(9))) << "hidden";
  EXPECT_TRUE(choose(Menu::kLayoutMenu, menu->menuItem_StandardLayout));
  EXPECT_TRUE(choose(Menu::kAppMenu, menu->menuItem_Quit));
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(NSApplication::shared()->isTerminated()) << "inside a meeting Quit goes to the meeting window";
  EXPECT_EQ(log, (std::vector<std::string>{"onApplyChair:", "onWhiteBoard:", "onSplitScreen: 4", "onStandardLayout:",
                                           "onQuit:"}));

  // After leaving: everything off, layout actions cleared, Quit terminates again.
  log.clear();
  meeting->leave(*menu);
  EXPECT_EQ(enabled(Menu::kShareMenu), std::vector<bool>(3, false));
  // The count is read from the menu because the split items, hidden ones included, stay in it
  // after leaving.
  EXPECT_EQ(enabled(Menu::kLayoutMenu), std::vector<bool>(menu->menuAtIndex(Menu::kLayoutMenu)->numberOfItems(), false));
  for (const auto& item : menu->menuAtIndex(Menu::kLayoutMenu)->itemArray()) EXPECT_TRUE(item->action().empty());
  EXPECT_EQ(menu->menuItem_Quit->target(), menu);
  EXPECT_TRUE(choose(Menu::kAppMenu, menu->menuItem_Quit));
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(NSApplication::shared()->isTerminated());
  EXPECT_TRUE(log.empty());
  NSApplication::setShared(nullptr);
  window->close();
}

TEST_F(MainMenu, ASplitItemWithoutTargetReachesTheFirstResponderOrIsDropped) {
  // Kind 1 hides no split item, so item 9 can be chosen without setting up a room.
  LoginKind(1);
  menu->initSplitScreenMenu();
  menu->setSplitScreenMenuAction("onSplitScreen:");
  std::vector<std::string> log;
  // This window never calls enter, so no item has it as target and the responder chain is the only
  // way an action can get to it.
  auto meeting = std::make_shared<MenuMeetingWindow>(&log);
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled);
  window->setNextResponder(meeting);
  auto layout = menu->menuAtIndex(Menu::kLayoutMenu);
  const long nine = layout->indexOfItemWithTag(9);
  EXPECT_EQ(layout->itemAtIndex(nine)->target(), nullptr);
  // The meeting window is key: its chain takes the action with the item.
  window->makeKeyAndOrderFront();
  EXPECT_TRUE(layout->performActionForItemAtIndex(nine));
  EXPECT_EQ(log, std::vector<std::string>{"onSplitScreen: 9"});
  // Another window is key and nobody along its chain takes it: dropped.
  auto about = menu->wndCtrl_About()->window();
  about->makeKeyAndOrderFront();
  EXPECT_FALSE(layout->performActionForItemAtIndex(nine));
  // No window at all: dropped too.
  window->close();
  about->close();
  NSApplication::shared()->windowBecameKey(nullptr);
  EXPECT_FALSE(layout->performActionForItemAtIndex(nine));
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(MainMenu, AboutTwiceWhileVisibleDoesNothingAndEditionTwoHidesThePrivacyLink) {
  struct Case {
    int32_t edition;
    bool privacyHidden;
  } cases[] = {{1, false}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edition);
    Client(c.edition, "3.16.2");
    auto about = menu->wndCtrl_About()->window();
    int sessions = 0;
    bool hiddenWhileShown = false;
    // Posted before About is chosen, because the choice runs a modal session and does not return
    // until it ends. The block runs inside that session, and its aboutCloseAction is what lets the
    // call below return.
    NSRunLoop::post([&] {
      sessions = NSApplication::shared()->runsModalSession(*about) ? 1 : 0;
      hiddenWhileShown = menu->privacyButton->isHidden();
      // A second About while the window is up returns at once, with no session of its own.
      menu->mainMenu()->itemAtIndex(0)->submenu()->performActionForItemAtIndex(0);
      EXPECT_TRUE(about->isVisible());
      menu->aboutCloseAction();
    });
    EXPECT_TRUE(menu->menuAtIndex(Menu::kAppMenu)->performActionForItemAtIndex(0));
    // Read after the session has ended, from what the block noted while it was running. The
    // privacy link is checked in three rounds on one menu: hidden for edition 2, it must be back
    // for edition 3.
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(hiddenWhileShown, c.privacyHidden);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(NSApplication::shared()->modalWindow(), nullptr);
  }
}

TEST_F(MainMenu, PreferencesOpenAFreshWindowUnlessOneIsVisible) {
  // Each fake logs its calls with its own number, so the log tells a reused window from a new one.
  struct FakePreferences final : IPreferencesWindowController {
    explicit FakePreferences(std::vector<std::string>* calls, int number) : log(calls), n(number) {}
    bool isVisible() override { return visible; }
    void showKQWindow() override {
      visible = true;
      log->push_back("show " + std::to_string(n));
    }
    void refreshUI() override { log->push_back("refresh " + std::to_string(n)); }
    void close() override {
      visible = false;
      log->push_back("close " + std::to_string(n));
    }
    std::vector<std::string>* log;
    int n;
    bool visible = false;
  };
  std::vector<std::string> log;
  int made = 0;
  // The number grows with each window made. The first call makes window 1, and the second finds it
  // visible and shows and refreshes it again. After the close, the next call makes window 2.
  AppWindows::setPreferencesWindowMaker([&] { return std::make_shared<FakePreferences>(&log, ++made); });
  menu->onSystemSet();
  menu->onSystemSet();
  menu->closeSystemSet();
  // The login window's settings item comes here too.
  AppWindows::preferences()->onSystemSet();
  // The maker refers to locals of this test, so it must be gone before they are.
  AppWindows::setPreferencesWindowMaker(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"show 1", "refresh 1", "show 1", "refresh 1", "close 1", "show 2",
                                           "refresh 2"}));
}

TEST_F(MainMenu, TheHelpItemIsHiddenWhenTheManualHasNoName) {
  // A resource folder of the test's own whose English table names no manual.
  testsupport::TempDir dir;
  // Taken before the environment variable points the resources elsewhere.
  const std::filesystem::path source = NSBundle::mainBundle()->resourcePath();
  const std::filesystem::path root = dir / "resources";
  std::filesystem::create_directories(root / "en.lproj");
  // Only the string table differs from the real resources; the images are linked, not copied.
  std::filesystem::create_directory_symlink(source / "images", root / "images");
  std::ifstream in(source / "en.lproj" / "KQCommonString.strings");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.replace(text.find("\"ManualFile\" = \"manual.pdf\";"), 27, "\"ManualFile\" = \"\";");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the table is read.
  std::ofstream(root / "en.lproj" / "KQCommonString.strings") << text;
  EXPECT_FALSE(menu->menuItem_KQHelp->isHidden()) << "the tree's tables name a manual";
  setenv("CORVA_UI_RESOURCES", root.c_str(), 1);
  // The variable has to be set first, so that the language is loaded from the test's folder. The
  // same pair of steps below brings the usual tables back for the tests that follow.
  Language("en");
  auto other = Menu::make();
  other->initAction();
  unsetenv("CORVA_UI_RESOURCES");
  Language("en");
  // The usual table, which names a manual, is loaded again by now. The item stays hidden because
  // that was settled while this second menu was being set up.
  EXPECT_TRUE(other->menuItem_KQHelp->isHidden());
}

}  // namespace
}  // namespace menutest
