/*
 * Builds the layout chooser's window and keeps one check mark in step with the meeting window's
 * layout. Specs() is the single table: loadWindow creates and places the items from it, initItems
 * binds mode, split and image to them, and languageChanged writes their captions. Until initItems
 * has run, itemFor returns nil and the mark can't be moved. A click travels from an item's button
 * through itemChangeDelegate to updateItemChangeArea, which builds a new state and passes it to
 * the main window. Outside calls arrive through setWndState and the two-number itemChange and move
 * only the mark.
 */
#include "ui/dataarea/KQWndLayoutSetCtrl.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSWindow.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr double kItemButtonWidth = 80, kItemButtonHeight = 60, kItemLabelHeight = 20, kItemCheckSize = 20;

// A key with no text is returned itself, so a missing string shows up as its key.
std::string LayoutText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace

// ---- One item -----------------------------------------------------------------------------

std::shared_ptr<KQViewLayoutItemArea> KQViewLayoutItemArea::make(NSRect frame) {
  auto item = std::make_shared<KQViewLayoutItemArea>(frame);
  // setupUI calls shared_from_this(), which works only once a shared_ptr owns the item, so this
  // can't move into the constructor.
  item->setupUI();
  return item;
}

void KQViewLayoutItemArea::setupUI() {
  const double x = (kWidth - kItemButtonWidth) / 2;
  auto button = KQImageStateButton::make(NSMakeRect(x, kItemLabelHeight + 8, kItemButtonWidth, kItemButtonHeight));
  button->setEnabled(true);
  button->setStateButtonType(1);
  button->setTarget(std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
  button->setAction("btnAction:");
  auto caption = NSTextField::make(NSMakeRect(0, 4, kWidth, kItemLabelHeight));
  caption->setEditable(false);
  caption->setBordered(false);
  caption->setDrawsBackground(false);
  caption->setAlignment(NSTextAlignment::kCenter);
  // The mark overhangs the button's top-right corner: x = 18 + 80 - 10 - 2 = 86 and y = 20 + 8 +
  // 60 - 10 - 2 = 76, so its 20 points end exactly at the cell's top, 96.
  auto check = NSImageView::make(NSMakeRect(x + kItemButtonWidth - kItemCheckSize / 2 - 2, kItemLabelHeight + 8 + kItemButtonHeight - kItemCheckSize / 2 - 2,
                                            kItemCheckSize, kItemCheckSize));
  check->setImage(NSImage::imageNamed("img-layout-item-check"));
  check->setHidden(true);
  // The members set below are weak; the view hierarchy keeps the three alive. The mark is added
  // last so that it is drawn over the button.
  addSubview(button);
  addSubview(caption);
  addSubview(check);
  imgBtn = button;
  label = caption;
  imgView = check;
  b_IsChanged = false;
}

void KQViewLayoutItemArea::bandLayout(int32_t mode, uint64_t value) {
  layoutMode = mode;
  split = value;
}

// The mark's visibility is more than display: btnAction reads it to ignore a click on the layout
// in force.
void KQViewLayoutItemArea::setIsChanged(bool changed) {
  b_IsChanged = changed;
  if (auto check = imgView.lock()) check->setHidden(!changed);
  setNeedsDisplay(true);
}

void KQViewLayoutItemArea::btnAction() {
  auto check = imgView.lock();
  if (check && !check->isHidden()) return;
  if (auto chooser = itemChangeDelegate.lock())
    chooser->itemChange(std::static_pointer_cast<KQViewLayoutItemArea>(NSObject::shared_from_this()));
}

bool KQViewLayoutItemArea::performAction(const std::string& action, const Id& sender) {
  if (action != "btnAction:") return NSView::performAction(action, sender);
  btnAction();
  return true;
}

// ---- The chooser ----------------------------------------------------------------------------

std::shared_ptr<KQWndLayoutSetCtrl> KQWndLayoutSetCtrl::make() { return std::make_shared<KQWndLayoutSetCtrl>(); }

// The order here is the order in the grid, row by row from the top. Each entry points at a member,
// through which loadWindow fills it; before that the members are empty. The two numbers are what a
// click later writes into layoutMode and userData. Training and picture-in-picture both have split
// 3 and differ only in mode, 2 against 3.
std::vector<KQWndLayoutSetCtrl::ItemSpec> KQWndLayoutSetCtrl::Specs() {
  return {{&item_Standard, 1, 0, "img-layout-itembtn-standard", "mainmenu_MenuItem_Layout_Standard"},
          {&item_Train, 2, 3, "img-layout-itembtn-train", "mainmenu_MenuItem_Layout_Train"},
          {&item_1, 3, 1, "img-layout-itembtn-1", "mainmenu_MenuItem_Layout_Split1"},
          {&item_2, 3, 2, "img-layout-itembtn-2", "mainmenu_MenuItem_Layout_Split2"},
          {&item_4, 3, 4, "img-layout-itembtn-4", "mainmenu_MenuItem_Layout_Split4"},
          {&item_6, 3, 6, "img-layout-itembtn-6", "mainmenu_MenuItem_Layout_Split6"},
          {&item_9, 3, 9, "img-layout-itembtn-9", "mainmenu_MenuItem_Layout_Split9"},
          {&item_12, 3, 12, "img-layout-itembtn-12", "mainmenu_MenuItem_Layout_Split12"},
          {&item_16, 3, 16, "img-layout-itembtn-16", "mainmenu_MenuItem_Layout_Split16"},
          {&item_25, 3, 25, "img-layout-itembtn-25", "mainmenu_MenuItem_Layout_Split25"},
          {&item_36, 3, 36, "img-layout-itembtn-36", "mainmenu_MenuItem_Layout_Split36"},
          {&item_49, 3, 49, "img-layout-itembtn-49", "mainmenu_MenuItem_Layout_Split49"},
          {&item_64, 3, 64, "img-layout-itembtn-64", "mainmenu_MenuItem_Layout_Split64"},
          {&item_PInP, 3, 3, "img-layout-itembtn-pinp", "mainmenu_MenuItem_Layout_SplitPInP"}};
}

void KQWndLayoutSetCtrl::loadWindow() {
  const double width = kColumns * KQViewLayoutItemArea::kWidth + 2 * kMargin;
  const double height = kRows * KQViewLayoutItemArea::kHeight + 2 * kMargin;
  auto made = NSWindow::make(NSMakeRect(0, 0, width, height), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  auto content = made->contentView();
  // Pinned to the top: a window one row lower loses the last row.
  view_ItemsArea = NSView::make(NSMakeRect(kMargin, kMargin, width - 2 * kMargin, height - 2 * kMargin));
  view_ItemsArea->setAutoresizingMask(NSViewMinYMargin);
  content->addSubview(view_ItemsArea);
  // y grows upwards, so rows are counted down from the area's top. In the area of 384 points,
  // item_6 at index 5 falls in row 1, column 1 and gets x = 116, y = 384 - 2 * 96 = 192.
  const double areaHeight = view_ItemsArea->frame().size.height;
  int index = 0;
  for (const ItemSpec& spec : Specs()) {
    const int row = index / kColumns, column = index % kColumns;
    *spec.item = KQViewLayoutItemArea::make(NSMakeRect(column * KQViewLayoutItemArea::kWidth,
                                                       areaHeight - (row + 1) * KQViewLayoutItemArea::kHeight,
                                                       KQViewLayoutItemArea::kWidth, KQViewLayoutItemArea::kHeight));
    view_ItemsArea->addSubview(*spec.item);
    ++index;
  }
  setWindow(made);
}

void KQWndLayoutSetCtrl::windowDidLoad() {
  KQWindowController::windowDidLoad();
  initItems();
}

void KQWndLayoutSetCtrl::onBeforShowWindow() { initItems(); }

// Both windowDidLoad and onBeforShowWindow call this, and the flag lets only the first call
// through. A second pass would add the state images again and could make rebuildUI cut another row
// off the window.
void KQWndLayoutSetCtrl::initItems() {
  if (m_itemsReady) return;
  m_itemsReady = true;
  // The controller owns the items, so they point back weakly; a strong pointer would form a cycle.
  std::weak_ptr<KQViewLayoutItemDelegate> self = std::static_pointer_cast<KQWndLayoutSetCtrl>(NSObject::shared_from_this());
  for (const ItemSpec& spec : Specs()) {
    auto& item = **spec.item;
    if (spec.mode == 3) dic_Items[spec.split] = *spec.item;
    if (auto button = item.imgBtn.lock()) button->addStateImage(NSImage::imageNamed(spec.image));
    item.itemChangeDelegate = self;
    item.bandLayout(spec.mode, spec.split);
  }
  RoomConfigObj config;
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data) data->getRoomConfig(&config);
  auto front = MeetingFrontService::instance();
  // For other login types the limit is 64, with which rebuildUI leaves the full grid.
  int_maxSplitNumber = front && front->isPublicLoginType() ? static_cast<int64_t>(config.dwVideoBrdCount) : 64;
  rebuildUI();
}

// Fits the grid to the limit, using the frames set in loadWindow. Above 25 nothing changes. For 17
// to 25, picture-in-picture moves to the place of item_36; for 16 or less, item_25 is hidden too
// and gives up its place instead. Either way the fourth row, which held item_64 and
// picture-in-picture, ends up empty.
void KQWndLayoutSetCtrl::rebuildUI() {
  const int64_t most = int_maxSplitNumber;
  if (most > 25) return;
  if (most > 16) {
    item_PInP->setFrame(item_36->frame());
  } else {
    item_25->setHidden(true);
    item_PInP->setFrame(item_25->frame());
  }
  for (const auto& item : {item_36, item_49, item_64}) item->setHidden(true);
  auto shown = NSWindowController::window();
  NSRect frame = shown->frame();
  // Takes off the empty row, 96 points. The items area is pinned to the top, so the rows that
  // remain keep their distance from the title bar.
  frame.size.height -= item_1->frame().size.height;
  shown->setFrame(frame);
}

// The captions get their text here; setupUI leaves them blank. The loop dereferences the items, so
// loadWindow must have made them by then.
void KQWndLayoutSetCtrl::languageChanged() {
  auto shown = NSWindowController::window();
  shown->setTitle(LayoutText("systemLayoutSetWnd_Title"));
  for (const ItemSpec& spec : Specs())
    if (auto caption = (*spec.item)->label.lock()) caption->setStringValue(LayoutText(spec.caption));
}

// Standard matches whatever the split is. Training has to be tested before the map, where 3 is the
// key of picture-in-picture. So (1, 9) gives item_Standard, (2, 3) item_Train, (3, 3) item_PInP,
// and (3, 5) nil.
std::shared_ptr<KQViewLayoutItemArea> KQWndLayoutSetCtrl::itemFor(int32_t layoutMode, uint64_t split) const {
  if (!m_itemsReady) return nullptr;
  if (layoutMode == 1) return item_Standard;
  if (layoutMode == 2 && split == 3) return item_Train;
  auto it = dic_Items.find(split);
  return it == dic_Items.end() ? nullptr : it->second;
}

// Moves the mark without sending anything. A state that matches no item leaves item_Changed empty
// and nothing marked.
void KQWndLayoutSetCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state || !m_itemsReady) return;
  if (auto marked = item_Changed.lock()) marked->setIsChanged(false);
  auto item = itemFor(state->layoutMode, static_cast<uint64_t>(static_cast<uint32_t>(state->splitArea->userData)));
  item_Changed = item;
  if (item) item->setIsChanged(true);
}

void KQWndLayoutSetCtrl::itemChange(int32_t layoutMode, int32_t splitCount) {
  if (!m_itemsReady) return;
  // The step through uint32_t prevents sign extension: -1 becomes 4294967295, which is no key in
  // the map.
  updateItemChangeArea(itemFor(layoutMode, static_cast<uint64_t>(static_cast<uint32_t>(splitCount))), false);
}

void KQWndLayoutSetCtrl::itemChange(const std::shared_ptr<KQViewLayoutItemArea>& item) { updateItemChangeArea(item, true); }

// If an item is already marked this changes nothing; if none is, the mark is taken from the main
// window's current state.
void KQWndLayoutSetCtrl::onAfterShowWindow() { updateItemChangeArea(item_Changed.lock(), false); }

void KQWndLayoutSetCtrl::updateItemChangeArea(const std::shared_ptr<KQViewLayoutItemArea>& item, bool send) {
  if (!m_itemsReady) return;
  auto window = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
  auto current = window ? window->MainframeWndState : nullptr;
  if (!item) {
    if (current) setWndState(current);
    return;
  }
  auto previous = item_Changed.lock();
  if (item == previous) return;
  // Recorded before the state is handed over, so a call back into this class during the hand-over
  // already finds the new item.
  item_Changed = item;
  if (send && window && current) {
    auto state = std::make_shared<RoomWndStateObj>();
    state->copy(*current);
    // Going from 9 to 16 tiles stays in mode 3 and leaves fullArea alone; going from standard to a
    // split clears it.
    if (item->layoutMode != current->layoutMode) {
      state->fullArea->style = 0;
      state->fullArea->idSet->removeAllObjects();
    }
    state->layoutMode = item->layoutMode;
    state->splitArea->userData = static_cast<int32_t>(item->split);
    window->meetingRoomWndStateChanged(state);
  }
  // item_Changed already names the new item, so the old mark is cleared through the pointer taken
  // earlier.
  if (previous) previous->setIsChanged(false);
  item->setIsChanged(true);
  if (send && isWindowLoaded()) NSWindowController::window()->close();
}
