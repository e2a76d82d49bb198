/*
 * Passes the meeting window's menu requests to the shared main menu controller, which is looked up
 * again on each call. Layout actions take a longer path: a setter stores the function in the
 * layout target, PointLayoutItems writes an action name and that target into the menu entries, and
 * a chosen entry comes back through performAction, which finds the function by the name. The exit
 * window service hands its blocks to a controller it holds and shows that controller's window.
 * InstallShellMenuServices registers both services with MeetingServices.
 */
#include "ui/meeting/services/ShellMenuServices.h"

#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/meeting/services/MeetingServices.h"

namespace {
// PointLayoutItems writes these names into the entries and performAction compares against them, so
// both sides must use the same constants.
constexpr char kSplitAction[] = "onSplitScreenMenu";
constexpr char kStandardAction[] = "onStandardLayoutMenu";
constexpr char kTrainAction[] = "onTrainLayoutMenu";
}  // namespace

// Receives the layout entries' actions and runs what the meeting window gave.
class MainMenuService::LayoutTarget final : public NSResponder {
 public:
  std::function<void(int64_t)> split;
  std::function<void()> standard, train;
  bool performAction(const std::string& action, const Id& sender) override {
    if (action == kSplitAction) {
      // A sender that is null or no menu item gives tag 0; an entry with tag 4 calls split(4).
      auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
      if (split) split(item ? item->tag() : 0);
    } else if (action == kStandardAction) {
      if (standard) standard();
    } else if (action == kTrainAction) {
      if (train) train();
    } else {
      // Other names go to the base class, whose answer is returned. The three known names count as
      // handled even when their function is empty.
      return NSResponder::performAction(action, sender);
    }
    return true;
  }
};

// One target serves for the service's whole life: a setter swaps the function inside it, and
// entries already pointing at it need no new object.
MainMenuService::MainMenuService() : m_target(std::make_shared<LayoutTarget>()) {}
MainMenuService::~MainMenuService() = default;

void MainMenuService::onSystemSet() {
  if (auto menu = KQMainMenuController::instance()) menu->onSystemSet();
}
void MainMenuService::closeSystemSet() {
  if (auto menu = KQMainMenuController::instance()) menu->closeSystemSet();
}
void MainMenuService::setEnabledMeetingMenu(bool enabled) {
  if (auto menu = KQMainMenuController::instance()) menu->setEnabledMeetingMenu(enabled);
}
void MainMenuService::setEnabledLayoutMenu(bool enabled) {
  if (auto menu = KQMainMenuController::instance()) menu->setEnabledLayoutMenu(enabled);
}
void MainMenuService::setEnabledShareMenu(bool enabled) {
  if (auto menu = KQMainMenuController::instance()) menu->setEnabledShareMenu(enabled);
}
void MainMenuService::resetQuitAction() {
  if (auto menu = KQMainMenuController::instance()) menu->resetQuitAction();
}

std::shared_ptr<NSMenuItem> MainMenuService::menuItem(Item item) {
  auto menu = KQMainMenuController::instance();
  if (!menu) return nullptr;
  switch (item) {
    case Item::Quit: return menu->menuItem_Quit;
    case Item::ApplyChair: return menu->menuItem_ApplyChair;
    case Item::ApplyMain: return menu->menuItem_ApplyMain;
    case Item::ApplySpeak: return menu->menuItem_ApplySpeak;
    case Item::AVSet: return menu->menuItem_AVSet;
    case Item::MeetingInfo: return menu->menuItem_MeetingInfo;
    case Item::Share: return menu->menuItem_Share;
    case Item::WhiteBoard: return menu->menuItem_WhiteBoard;
    case Item::Doucment: return menu->menuItem_Doucment;
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return nullptr;
}

void MainMenuService::initSplitScreenMenu() {
  if (auto menu = KQMainMenuController::instance()) menu->initSplitScreenMenu();
  // Comes after the controller's own setup so that functions stored earlier, even while there was
  // no controller, are applied to the entries as they now stand.
  PointLayoutItems();
}

// The entries carry an action name and this target; an entry without its action keeps none.
void MainMenuService::PointLayoutItems() {
  auto menu = KQMainMenuController::instance();
  if (!menu) return;
  // All three names are written on every call. With only the standard function set, the entries
  // get "", "onStandardLayoutMenu" and "".
  menu->setSplitScreenMenuAction(m_target->split ? kSplitAction : "");
  menu->setStandardLayoutMenuAction(m_target->standard ? kStandardAction : "");
  menu->setTrainLayoutMenuAction(m_target->train ? kTrainAction : "");
  const auto target = std::static_pointer_cast<NSResponder>(m_target);
  // Runs after the names are set, because the action text decides which entries get the target. It
  // covers every entry directly in the layout menu that has an action, not just the three above.
  if (auto layout = menu->menuAtIndex(KQMainMenuController::kLayoutMenu))
    for (const auto& entry : layout->itemArray())
      if (!entry->action().empty()) entry->setTarget(target);
}

void MainMenuService::setSplitScreenMenuAction(std::function<void(int64_t tag)> action) {
  // Stored first: PointLayoutItems tests the function to choose between the name and an empty
  // action.
  m_target->split = std::move(action);
  PointLayoutItems();
}
void MainMenuService::setStandardLayoutMenuAction(std::function<void()> action) {
  m_target->standard = std::move(action);
  PointLayoutItems();
}
void MainMenuService::setTrainLayoutMenuAction(std::function<void()> action) {
  m_target->train = std::move(action);
  PointLayoutItems();
}
void MainMenuService::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  auto menu = KQMainMenuController::instance();
  // The controller is given the object itself, so a null state must be stopped here.
  if (menu && state) menu->setWndState(*state);
}
void MainMenuService::updateShareMenu() {
  if (auto menu = KQMainMenuController::instance()) menu->updateShareMenu();
}
void MainMenuService::updateChairMenuItem(bool enabled, int64_t state) {
  if (auto menu = KQMainMenuController::instance()) menu->updateChairMenuItem(enabled, static_cast<long>(state));
}
void MainMenuService::updateSpeakerMenuItem(bool enabled, int64_t audioState) {
  if (auto menu = KQMainMenuController::instance()) menu->updateSpeakerMenuItem(enabled, static_cast<long>(audioState));
}
void MainMenuService::updateDesktopShareMenuItem(int64_t state) {
  if (auto menu = KQMainMenuController::instance()) menu->updateDesktopShareMenuItem(static_cast<long>(state));
}

ExitWindowService::ExitWindowService() : m_controller(ExitWindowController::make()) {}

void ExitWindowService::setLeaveActionCallBack(std::function<void()> block) {
  m_controller->leaveActionCallBack = std::move(block);
}
void ExitWindowService::setCloseActionCallBack(std::function<void()> block) {
  m_controller->closeActionCallBack = std::move(block);
}
// The window lays itself out for the local user's right when it loads and on each
// permission change; a show lays it out again.
void ExitWindowService::showWithUserRight(int64_t) {
  // Called for its effect, not its result: the window is loaded before updateUI lays it out. The
  // right passed in is not read.
  m_controller->window();
  m_controller->updateUI();
  m_controller->showWindow(nullptr);
}
std::shared_ptr<NSWindow> ExitWindowService::window() { return m_controller->window(); }

void InstallShellMenuServices() {
  // The menu is registered by raw pointer, so it has to outlive its users; the static is built on
  // the first call and reused by later ones. The maker instead returns a new exit window service
  // each time, so blocks set on one do not replace those of another.
  static MainMenuService menu;
  MeetingServices::setMainMenu(&menu);
  MeetingServices::setExitWindowMaker([] { return std::make_shared<ExitWindowService>(); });
}
