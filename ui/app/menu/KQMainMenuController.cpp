/*
 * Builds the application's menu bar and About window in code and keeps their titles, ticks,
 * enabled states and actions current. make() creates untitled items, initInstance registers the
 * controller and installs the bar, initAction wires targets and helper windows, and
 * languageChanged fills in the texts. The split-screen items join the layout menu later through
 * initSplitScreenMenu. Item clicks aimed at this controller arrive as action strings in
 * performAction, while the meeting's code pushes its state in through the update and set methods.
 */
#include "ui/app/menu/KQMainMenuController.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/open_url.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/menu/UploadLogWindowController.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/models/tagOEMInfoObj.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

constexpr char kOnAbout[] = "onAbout:";
constexpr char kOnUploadLog[] = "onUploadLog:";
constexpr char kOnSystemSet[] = "onSystemSet:";
constexpr char kOnQuit[] = "onQuit:";
constexpr char kGoToPrivacy[] = "goToPrivacy:";
constexpr char kAboutClose[] = "aboutCloseAction";

constexpr double kAboutWidth = 360;
constexpr double kAboutHeight = 250;

// Weak, so instance() gives null once the controller is gone; ownership sits in Kept(). Both are
// set in initInstance and cleared in releaseInstance.
std::weak_ptr<KQMainMenuController>& Shared() {
  static std::weak_ptr<KQMainMenuController> shared;
  return shared;
}
// The shared controller lives as long as the process (or until releaseInstance).
std::shared_ptr<KQMainMenuController>& Kept() {
  static std::shared_ptr<KQMainMenuController> kept;
  return kept;
}

// A key without a string comes back as itself, so a missing translation shows up as the key rather
// than as an empty title.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Sets the submenu's title too, because AppKit shows that one in the menu bar for a top-level
// item. A null item is skipped, which lets languageChanged run before the split items exist.
void SetTitle(const NSMenuItemRef& item, const std::string& title) {
  if (!item) return;
  item->setTitle(title);
  if (auto sub = item->submenu()) sub->setTitle(title);
}

// The item starts without a title, and an empty action leaves it inert until someone sets one. The
// modifier mask matters just for items that have a key.
NSMenuItemRef AddItem(const std::shared_ptr<NSMenu>& menu, const std::string& action = {},
                      const std::string& key = {}, uint64_t mask = NSEventModifierFlagCommand) {
  auto item = NSMenuItem::make({}, action);
  item->setKeyEquivalent(key);
  item->setKeyEquivalentModifierMask(mask);
  menu->addItem(item);
  return item;
}

std::shared_ptr<NSTextField> AboutLabel(NSRect frame, const std::shared_ptr<NSFont>& font) {
  auto label = NSTextField::make(frame);
  label->setEditable(false);
  label->setBordered(false);
  label->setDrawsBackground(false);
  label->setAlignment(NSTextAlignment::kCenter);
  label->setFont(font);
  return label;
}

}  // namespace

// The tag identifies an item: initSplitScreenMenu compares it with the room's video count and
// setWndState looks it up by the split value. Tags must differ, since a second item with a known
// tag is not added, and must not be 0, which marks the untagged layout items. Tag 3 is the PInP
// entry, placed last because the array's order is the menu's order.
const KQMainMenuController::SplitItem KQMainMenuController::kSplitItems[12] = {
    {1, "mainmenu_MenuItem_Layout_Split1"},   {2, "mainmenu_MenuItem_Layout_Split2"},
    {4, "mainmenu_MenuItem_Layout_Split4"},   {6, "mainmenu_MenuItem_Layout_Split6"},
    {9, "mainmenu_MenuItem_Layout_Split9"},   {12, "mainmenu_MenuItem_Layout_Split12"},
    {16, "mainmenu_MenuItem_Layout_Split16"}, {25, "mainmenu_MenuItem_Layout_Split25"},
    {36, "mainmenu_MenuItem_Layout_Split36"}, {49, "mainmenu_MenuItem_Layout_Split49"},
    {64, "mainmenu_MenuItem_Layout_Split64"}, {3, "mainmenu_MenuItem_Layout_SplitPInP"},
};

// The two build steps do without shared_from_this(); everything that needs it as a target waits
// for initAction.
std::shared_ptr<KQMainMenuController> KQMainMenuController::make() {
  auto controller = std::make_shared<KQMainMenuController>();
  controller->BuildMenuBar();
  controller->BuildAboutWindow();
  return controller;
}

std::shared_ptr<KQMainMenuController> KQMainMenuController::instance() { return Shared().lock(); }

void KQMainMenuController::releaseInstance() {
  // This copy keeps the controller alive while the two statics are cleared; without it
  // Kept().reset() could destroy the object in the middle of the work.
  auto shared = Kept();
  if (!shared) return;
  // The preferences pointer and the main menu are cleared only if they are still this
  // controller's, so a successor's registration survives.
  if (AppWindows::preferences() == shared.get()) AppWindows::setPreferences(nullptr);
  if (NSApplication::shared()->mainMenu() == shared->m_mainMenu) NSApplication::shared()->setMainMenu(nullptr);
  if (shared->m_about && shared->m_about->isWindowLoaded()) shared->m_about->close();
  Kept().reset();
  Shared().reset();
}

KQMainMenuController::~KQMainMenuController() {
  if (m_languageObserver) NSNotificationCenter::defaultCenter().removeObserver(m_languageObserver.get());
}

void KQMainMenuController::initInstance() {
  // The first live controller wins; a later one returns here and is neither kept nor installed.
  if (Shared().lock()) return;
  auto self = std::static_pointer_cast<KQMainMenuController>(shared_from_this());
  Shared() = self;
  Kept() = self;
  NSApplication::shared()->setMainMenu(m_mainMenu);
  // A raw pointer is handed over, which is why releaseInstance has to take it back before the
  // controller goes.
  AppWindows::setPreferences(this);
}

// The menu resource: the bar's items in their order, with their key equivalents.
void KQMainMenuController::BuildMenuBar() {
  m_mainMenu = NSMenu::make();
  // One top item with an empty submenu for each index up to kHelpMenu, so that the menuAtIndex
  // calls below find a menu to fill.
  for (long i = 0; i <= kHelpMenu; ++i) {
    auto top = NSMenuItem::make();
    top->setSubmenu(NSMenu::make());
    m_mainMenu->addItem(top);
  }
  auto app = menuAtIndex(kAppMenu);
  menuItem_About = AddItem(app);
  menuItem_SystemSet = AddItem(app, {}, ",");
  menuItem_Services = AddItem(app);
  menuItem_Hide = AddItem(app, "hide:", "h");
  menuItem_HideOther = AddItem(app, "hideOtherApplications:", "h", NSEventModifierFlagCommand | NSEventModifierFlagOption);
  menuItem_ShowAll = AddItem(app, "unhideAllApplications:");
  menuItem_Quit = AddItem(app, {}, "q");
  auto meeting = menuAtIndex(kMeetingMenu);
  menuItem_ApplyChair = AddItem(meeting);
  menuItem_ApplyMain = AddItem(meeting);
  menuItem_ApplySpeak = AddItem(meeting);
  menuItem_AVSet = AddItem(meeting);
  menuItem_MeetingInfo = AddItem(meeting);
  auto share = menuAtIndex(kShareMenu);
  menuItem_Share = AddItem(share);
  menuItem_WhiteBoard = AddItem(share);
  menuItem_Doucment = AddItem(share);
  auto layout = menuAtIndex(kLayoutMenu);
  menuItem_StandardLayout = AddItem(layout);
  menuItem_TrainLayout = AddItem(layout);
  auto window = menuAtIndex(kWindowMenu);
  menuItem_Min = AddItem(window, "performMiniaturize:", "m");
  menuItem_Zoom = AddItem(window, "performZoom:");
  menuItem_Bring = AddItem(window, "arrangeInFront:");
  auto help = menuAtIndex(kHelpMenu);
  menuItem_KQHelp = AddItem(help, {}, "?");
  menuItem_UploadLog = AddItem(help);
}

void KQMainMenuController::BuildAboutWindow() {
  auto window = KQWndDefualWindow::make(NSMakeRect(0, 0, kAboutWidth, kAboutHeight),
                                        NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // The About window is closed and opened again, so closing must not release it.
  window->setReleasedWhenClosed(false);
  auto content = window->contentView();
  // The logo is placed from the top edge: y is 250 - 24 - 64 = 162, so it spans 162 to 226, above
  // the name label at 126 to 148. Its x of (360 - 64) / 2 = 148 centres it.
  img_ProgramLogo = NSImageView::make(NSMakeRect((kAboutWidth - 64) / 2, kAboutHeight - 24 - 64, 64, 64));
  img_ProgramLogo->setImage(NSImage::imageNamed("about_logo"));
  lab_ProgramName = AboutLabel(NSMakeRect(20, 126, kAboutWidth - 40, 22), NSFont::boldSystemFontOfSize(16));
  lab_ProgramVersion = AboutLabel(NSMakeRect(20, 100, kAboutWidth - 40, 18), NSFont::systemFontOfSize(12));
  lab_ProgramRight = AboutLabel(NSMakeRect(20, 64, kAboutWidth - 40, 18), NSFont::systemFontOfSize(11));
  privacyButton = NSButton::make(NSMakeRect((kAboutWidth - 160) / 2, 28, 160, 20));
  privacyButton->setBordered(false);
  privacyButton->setAction(kGoToPrivacy);
  for (const std::shared_ptr<NSView>& view :
       {std::static_pointer_cast<NSView>(img_ProgramLogo), std::static_pointer_cast<NSView>(lab_ProgramName),
        std::static_pointer_cast<NSView>(lab_ProgramVersion), std::static_pointer_cast<NSView>(lab_ProgramRight),
        std::static_pointer_cast<NSView>(privacyButton)})
    content->addSubview(view);
  m_about = std::make_shared<NSWindowController>();
  m_about->setWindow(window);
}

// Gives null when the bar is not built or the position has no item or submenu.
std::shared_ptr<NSMenu> KQMainMenuController::menuAtIndex(long index) const {
  auto item = m_mainMenu ? m_mainMenu->itemAtIndex(index) : nullptr;
  return item ? item->submenu() : nullptr;
}

// Needs a controller already owned by a shared pointer, as it hands itself out as target. It sets
// no menu titles; those come from languageChanged.
void KQMainMenuController::initAction() {
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  for (const auto& [item, action] : {std::pair{menuItem_About, kOnAbout}, std::pair{menuItem_UploadLog, kOnUploadLog},
                                     std::pair{menuItem_SystemSet, kOnSystemSet}}) {
    item->setTarget(self);
    item->setAction(action);
  }
  resetQuitAction();
  tagOEMInfoObj oem;
  KQCommonString::readOemInfo(oem);
  // Without a manual file there is nothing for the help item to open, so it is hidden.
  if (oem.sManualFile->length() == 0) menuItem_KQHelp->setHidden(true);
  auto about = m_about->window();
  // The window's close button is routed to aboutCloseAction, because a plain close would leave the
  // modal session of onAbout running.
  hookCloseAction(*about, kAboutClose, self);
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(about)) titled->setTitlebarText(Text("ProductName"));
  privacyButton->setTarget(self);
  uploadLogWindowController = UploadLogWindowController::make();
  preferencesWindowController = AppWindows::makePreferencesWindowController();
  // The guard keeps a repeated initAction from registering a second observer. The weak capture
  // keeps the notification centre from owning the controller; the destructor removes the
  // registration.
  if (!m_languageObserver) {
    std::weak_ptr<KQMainMenuController> weak = std::static_pointer_cast<KQMainMenuController>(shared_from_this());
    m_languageObserver = NSNotificationCenter::defaultCenter().addObserverForName(
        kAppLanguageChanged, nullptr, nullptr, [weak](const NSNotification&) {
          if (auto me = weak.lock()) me->languageChanged();
        });
  }
}

// Sets every title anew from the current language. Items with two meanings choose their text by
// their tick, so a ticked Share item stays "stop sharing" after the change.
void KQMainMenuController::languageChanged() {
  const std::string product = Text("ProductName");
  SetTitle(m_mainMenu->itemAtIndex(kAppMenu), product);
  SetTitle(menuItem_About, Text("About") + product);
  SetTitle(menuItem_SystemSet, Text("mainmenu_MenuItem_SystemSet"));
  SetTitle(menuItem_Services, Text("mainmenu_MenuItem_Services"));
  SetTitle(menuItem_Hide, Text("mainmenu_MenuItem_Hide") + product);
  SetTitle(menuItem_HideOther, Text("mainmenu_MenuItem_HideOther"));
  SetTitle(menuItem_ShowAll, Text("mainmenu_MenuItem_ShowAll"));
  SetTitle(menuItem_Quit, Text("mainmenu_MenuItem_Quit") + product);
  SetTitle(menuItem_AVSet, Text("mainmenu_MenuItem_AVSetting"));
  SetTitle(menuItem_MeetingInfo, Text("mainmenu_MenuItem_MeetingInfo"));
  SetTitle(menuItem_Doucment,
           Text(GlobalMethods::isPublicLogin() ? "mainmenu_MenuItem_document" : "mainmenu_MenuItem_pictures"));
  SetTitle(m_mainMenu->itemAtIndex(kMeetingMenu), Text("mainmenu_MenuItem_Meeting"));
  SetTitle(menuItem_ApplyChair, Text(menuItem_ApplyChair->state() == NSMenuItem::kStateOn ? "MainToolMoreGiveupChair"
                                                                                           : "mainmenu_MenuItem_ApplyChair"));
  SetTitle(menuItem_ApplyMain, Text(menuItem_ApplyMain->state() == NSMenuItem::kStateOn ? "mainmenu_MenuItem_GiveupMain"
                                                                                         : "mainmenu_MenuItem_ApplyMain"));
  SetTitle(menuItem_ApplySpeak, Text(menuItem_ApplySpeak->state() == NSMenuItem::kStateOn
                                         ? "mainmenu_MenuItem_GiveupSpeak"
                                         : "mainmenu_MenuItem_ApplySpeak"));
  SetTitle(m_mainMenu->itemAtIndex(kShareMenu), Text("mainmenu_MenuItem_Share"));
  SetTitle(menuItem_Share, Text(menuItem_Share->state() == NSMenuItem::kStateOn ? "mainmenu_MenuItem_StopShare"
                                                                                 : "mainmenu_MenuItem_DesktopShare"));
  SetTitle(menuItem_WhiteBoard, Text("mainmenu_MenuItem_WhiteBoard"));
  SetTitle(m_mainMenu->itemAtIndex(kLayoutMenu), Text("mainmenu_MenuItem_Layout"));
  SetTitle(menuItem_StandardLayout, Text("mainmenu_MenuItem_Layout_Standard"));
  SetTitle(menuItem_UploadLog, Text("UploadLog"));
  SetTitle(menuItem_TrainLayout, Text("mainmenu_MenuItem_Layout_Train"));
  auto layout = menuAtIndex(kLayoutMenu);
  // Items not yet added by initSplitScreenMenu come back null and are passed over by SetTitle.
  for (const auto& split : kSplitItems) SetTitle(layout->itemWithTag(split.tag), Text(split.key));
  SetTitle(m_mainMenu->itemAtIndex(kWindowMenu), Text("mainmenu_MenuItem_Window"));
  SetTitle(menuItem_Min, Text("mainmenu_MenuItem_Min"));
  SetTitle(menuItem_Zoom, Text("mainmenu_MenuItem_Zoom"));
  SetTitle(menuItem_Bring, Text("mainmenu_MenuItem_Bring"));
  SetTitle(m_mainMenu->itemAtIndex(kHelpMenu), Text("mainmenu_MenuItem_Help"));
  SetTitle(menuItem_KQHelp, product + Text("mainmenu_MenuItem_KQHelp"));

  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(m_about->window()))
    titled->setTitlebarText(product);
  lab_ProgramName->setStringValue(product);
  ClientConfigObj client;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (container && container->config) container->config->ReadClientConfig(&client);
  lab_ProgramVersion->setStringValue(client.strClientVersion ? client.strClientVersion->utf8() : std::string());
  lab_ProgramRight->setStringValue(Text("CopyRight"));
  initPrivacyButton();
}

void KQMainMenuController::initPrivacyButton() {
  // Colour components run from 0 to 1. The 255.0 matters: 50 / 255 in integers would be 0, not
  // about 0.196. The colour is part of the title, so each new language text has to set it again.
  privacyButton->setAttributedTitle(Text("Privacy"), NSColor::colorWithRGBA(50 / 255.0, 126 / 255.0, 205 / 255.0, 1));
}

// Returns the setting unchanged when it passes the check, or nothing, which makes goToPrivacy stop
// before any browser is asked.
std::optional<std::string> KQMainMenuController::privacyAddress(const std::string& setting) {
  if (!KQTools::isOpenableUpdateUrl(setting)) return std::nullopt;
  return setting;
}

void KQMainMenuController::goToPrivacy() {
  // Only an https address: the page must not be open to rewriting on the way.
  const std::string setting = GlobalMethods::buildSetting("PrivacyPageUrl");
  const auto address = privacyAddress(setting);
  if (!address) {
    // The log gets the length of the setting, not its text.
    UiLogLine("KQMainMenuController: the privacy page is not an absolute https address (%zu characters)", setting.size());
    return;
  }
  std::string reason;
  if (!platform::OpenUrl(*address, &reason))
    UiLogLine("KQMainMenuController: the privacy page could not be opened: %s", reason.c_str());
}

// Blocks in a nested event loop until aboutCloseAction stops the session. The visibility test
// keeps a second click from starting another session on the same window.
void KQMainMenuController::onAbout() {
  auto window = m_about->window();
  if (window->isVisible()) return;
  privacyButton->setHidden(GlobalMethods::isEditionTwo());
  window->center();
  // Events handled inside the modal loop may release the controller; this pointer holds it until
  // the loop has ended.
  auto self = shared_from_this();
  NSApplication::shared()->runModalForWindow(window);
}

void KQMainMenuController::aboutCloseAction() {
  auto window = m_about->window();
  // Stopping the session makes runModalForWindow return, but it does not take the window off the
  // screen, hence the close after it.
  NSApplication::shared()->stopModalForWindow(*window, NSApplication::kModalResponseStop);
  window->close();
}

// Opening the window also starts the upload at once. Before initAction has made the window
// controller, the call does nothing.
void KQMainMenuController::onUploadLog() {
  if (!uploadLogWindowController) return;
  uploadLogWindowController->showKQWindow();
  uploadLogWindowController->uploadLogAction();
}

void KQMainMenuController::onSystemSet() {
  // A visible window is reused and merely refreshed. Otherwise a new one replaces it, and if none
  // can be made the previous controller, when there is one, is shown again.
  if (!preferencesWindowController || !preferencesWindowController->isVisible()) {
    // Each opening starts from a fresh window.
    if (auto fresh = AppWindows::makePreferencesWindowController()) preferencesWindowController = fresh;
  }
  if (!preferencesWindowController) return;
  preferencesWindowController->showKQWindow();
  preferencesWindowController->refreshUI();
}

void KQMainMenuController::closeSystemSet() {
  if (preferencesWindowController) preferencesWindowController->close();
}

void KQMainMenuController::onQuit() { KQTools::terminateApp(); }

// Overwrites whatever target and action the Quit item carried, so choosing it leads to onQuit
// again.
void KQMainMenuController::resetQuitAction() {
  menuItem_Quit->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  menuItem_Quit->setAction(kOnQuit);
}

// Sets every item of the menu alike and so overrides states set one by one: after
// updateChairMenuItem(false, 0), setEnabledMeetingMenu(true) enables the chair item again. Calls
// for single items therefore belong after this one.
void KQMainMenuController::SetMenuEnabled(long index, bool enabled) {
  if (auto menu = menuAtIndex(index))
    for (const auto& item : menu->itemArray()) item->setEnabled(enabled);
}

void KQMainMenuController::setEnabledMeetingMenu(bool enabled) { SetMenuEnabled(kMeetingMenu, enabled); }
void KQMainMenuController::setEnabledShareMenu(bool enabled) { SetMenuEnabled(kShareMenu, enabled); }
void KQMainMenuController::setEnabledLayoutMenu(bool enabled) { SetMenuEnabled(kLayoutMenu, enabled); }

void KQMainMenuController::addLayoutMenuItemWithTittle(const std::string& title, long tag) {
  auto layout = menuAtIndex(kLayoutMenu);
  // A tag already in the menu is left as it is, title included, so adding the same items twice
  // makes no duplicates.
  if (!layout || layout->itemWithTag(tag)) return;
  auto item = NSMenuItem::make(title);
  item->setTag(tag);
  layout->addItem(item);
}

void KQMainMenuController::initSplitScreenMenu() {
  for (const auto& split : kSplitItems) addLayoutMenuItemWithTittle(Text(split.key), split.tag);
  RoomConfigObj room;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (container) container->getRoomConfig(&room);
  if (!GlobalMethods::isPublicLogin()) return;
  // For a public login, splits with more panes than the room has videos are hidden. With a count
  // of 9, tags 1, 2, 3, 4, 6 and 9 stay and 12 to 64 go. Tag 0 is skipped, which leaves the
  // standard and train items alone.
  for (const auto& item : menuAtIndex(kLayoutMenu)->itemArray()) {
    if (item->tag() == 0) continue;
    if (uint64_t(item->tag()) > room.dwVideoBrdCount) item->setHidden(true);
  }
}

// Call it after initSplitScreenMenu: items not yet added, or hidden there, get no action.
void KQMainMenuController::setSplitScreenMenuAction(const std::string& action) {
  // No target: the action goes to the first responder (the meeting window).
  for (const auto& item : menuAtIndex(kLayoutMenu)->itemArray())
    if (item->tag() > 0 && !item->isHidden()) item->setAction(action);
}

void KQMainMenuController::setStandardLayoutMenuAction(const std::string& action) {
  menuItem_StandardLayout->setAction(action);
}

void KQMainMenuController::setTrainLayoutMenuAction(const std::string& action) { menuItem_TrainLayout->setAction(action); }

// Moves the single tick of the layout menu to the layout now in use.
void KQMainMenuController::setWndState(const RoomWndStateObj& state) {
  auto layout = menuAtIndex(kLayoutMenu);
  auto* meeting = IMeetingWindow::instance();
  if (meeting && meeting->productType() != 0) {
    // For a product type other than 0 the layout menu is emptied. The item members still point at
    // the removed items.
    layout->removeAllItems();
    return;
  }
  for (const auto& item : layout->itemArray()) item->setState(NSMenuItem::kStateOff);
  const int32_t split = state.splitArea ? state.splitArea->userData : 0;
  NSMenuItemRef ticked;
  // Mode 1 ticks the standard item whatever the split. Split 3 is read by mode: in mode 2 it means
  // the train item, in any other mode the item tagged 3. Mode 2 with split 9 ticks the item tagged
  // 9. A missing splitArea counts as 0.
  if (state.layoutMode == 1)
    ticked = menuItem_StandardLayout;
  else if (state.layoutMode == 2 && split == 3)
    ticked = menuItem_TrainLayout;
  else
    ticked = layout->itemWithTag(split);
  // The lookup may find nothing, and a member item may no longer belong to this menu; neither is
  // ticked.
  if (ticked && ticked->menu() == layout) ticked->setState(NSMenuItem::kStateOn);
}

// The state goes into the item unchanged, unlike the three-step state of the main and speaker
// items; anything but 0 shows the give-up text.
void KQMainMenuController::updateChairMenuItem(bool enabled, long state) {
  menuItem_ApplyChair->setEnabled(enabled);
  menuItem_ApplyChair->setState(state);
  SetTitle(menuItem_ApplyChair, Text(state != 0 ? "MainToolMoreGiveupChair" : "mainmenu_MenuItem_ApplyChair"));
}

// State 2 means held, 1 applied for, anything else free. Only 2 sets the tick: with state 1 the
// item shows the applying text but stays unticked.
void KQMainMenuController::TitleMeetingItem(const NSMenuItemRef& item, long state, const char* applyKey,
                                            const char* applyingKey, const char* giveUpKey) {
  item->setState(state == 2 ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
  SetTitle(item, Text(state == 2 ? giveUpKey : state == 1 ? applyingKey : applyKey));
}

void KQMainMenuController::updateMainMenuItem(bool enabled, long state) {
  menuItem_ApplyMain->setEnabled(enabled);
  TitleMeetingItem(menuItem_ApplyMain, state, "mainmenu_MenuItem_ApplyMain", "mainframeWnd_toolbarItem_ApplyMaining",
                   "mainmenu_MenuItem_GiveupMain");
}

void KQMainMenuController::updateSpeakerMenuItem(bool enabled, long state) {
  menuItem_ApplySpeak->setEnabled(enabled);
  TitleMeetingItem(menuItem_ApplySpeak, state, "mainmenu_MenuItem_ApplySpeak",
                   "mainframeWnd_toolbarItem_ApplySpeaking", "mainmenu_MenuItem_GiveupSpeak");
}

void KQMainMenuController::updateDesktopShareMenuItem(long state) {
  menuItem_Share->setState(state != 0 ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
  SetTitle(menuItem_Share, Text(state != 0 ? "mainmenu_MenuItem_StopShare" : "mainmenu_MenuItem_DesktopShare"));
}

// Without a share helper both rights count as missing. The document item follows the white board
// right and is hidden without it, while the other two are just disabled. Ticks and titles are not
// touched.
void KQMainMenuController::updateShareMenu() {
  auto helper = RolePermissionManager::shared().shareHelper();
  const bool screen = helper && helper->screenShare();
  const bool whiteBoard = helper && helper->whiteBoardShare();
  menuItem_Share->setEnabled(screen);
  menuItem_WhiteBoard->setEnabled(whiteBoard);
  menuItem_Doucment->setHidden(!whiteBoard);
  menuItem_Doucment->setEnabled(whiteBoard);
}

// Matches the action strings given to the items and buttons; a new action needs a branch here.
// Unknown ones go on to NSResponder, whose answer is returned.
bool KQMainMenuController::performAction(const std::string& action, const Id& sender) {
  if (action == kOnAbout) onAbout();
  else if (action == kOnUploadLog) onUploadLog();
  else if (action == kOnSystemSet) onSystemSet();
  else if (action == kOnQuit) onQuit();
  else if (action == kGoToPrivacy) goToPrivacy();
  else if (action == kAboutClose) aboutCloseAction();
  else return NSResponder::performAction(action, sender);
  return true;
}
