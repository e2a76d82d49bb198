/*
 * Runs one whiteboard tab: it keeps the objects of each page in WBGraphicObjsMap, hands the
 * current page to the page container and turns toolbar and menu choices into page turns, zooms and
 * colours. Local edits come in through the container's blocks, are reported outward and then
 * stored. Remote edits come in through onDraw and onDelete, change the map under the lock and mark
 * the page, and one queued flush serves many marks. A user's choice is applied here and also
 * posted as a notification, while setScale, SetCurPage and setBackGroundColor apply a value
 * without posting it. setItemWithWBID has to run before initItemCtrlView, which builds the
 * container from the stored id, page size, page and zoom.
 */
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

#include <cmath>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/widgets/KQLoading.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/KQColorMenuWindowController.h"
#include "ui/whiteboard/KQScaleMenuWindowController.h"
#include "ui/whiteboard/page/WBPageContainerView.h"

namespace {

constexpr NSSize kDefaultViewSize{800, 600};
constexpr double kNameInset = 10, kNameHeight = 28, kNamePadding = 20, kNameFontSize = 12;
// Offsets ShowMenuWindow applies to the toolbar's origin: the gap raises a menu window, the shifts
// move it left of the clicked x.
constexpr double kMenuGap = 41, kColorMenuShift = 150, kScaleMenuShift = 45;
constexpr const char* kNameColor = "515671";
constexpr const char* kMarkTitleColor = "42424A";

// A key without a translation comes back as itself, so the page menu's pattern "%ld" still formats
// numbers when no translation exists.
std::string Text(const std::string& key) {
  const auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// printf-style formatting of a translated pattern with one integer.
std::string FormatNumber(const std::string& pattern, long value) {
  // Replaces the first "%ld" and leaves the rest of the pattern alone; the 3 is the length of that
  // placeholder. "Page %ld" with 4 gives "Page 4", and a pattern without the placeholder comes
  // back unchanged.
  std::string out;
  const size_t at = pattern.find("%ld");
  if (at == std::string::npos) return pattern;
  out = pattern.substr(0, at) + std::to_string(value) + pattern.substr(at + 3);
  return out;
}

// Null for a tag that is not in the table. ApplyLocalScale and viewDidResize take that as nothing
// to do.
const WBScaleFactor* ScaleByTag(long tag) {
  for (const auto& factor : kWBScaleFactors)
    if (factor.tag == tag) return &factor;
  return nullptr;
}

// The zoom id the engine's value (a factor, -0.01 fit width, -0.02 fit page) stands for;
// -1 for a value of no entry.
long ScaleTagOfPercent(int32_t percent) {
  for (const auto& factor : kWBScaleFactors)
    if (factor.zoom == percent) return factor.tag;
  return -1;
}

// The table holds zooms in hundredths, so 4.0 is looked up as 400, -0.01 as -1 and -0.02 as -2.
long ScaleTagOfValue(double value) { return ScaleTagOfPercent(static_cast<int32_t>(value * 100)); }

std::shared_ptr<NSMenuItem> SenderItem(const Id& sender) { return ns_cast<NSMenuItem>(sender); }

}  // namespace

// The palette's colour objects are made on the first call and kept until the process ends, so
// repeated calls with one index give the same object. The index counts from 0; a negative one or
// one past the end gives null, which callers use as the range check.
NSColorRef WBBackgroundColorAt(long index) {
  static const auto* const colors = [] {
    auto* made = new std::array<NSColorRef, kWBBackgroundColors.size()>;
    for (size_t i = 0; i < kWBBackgroundColors.size(); ++i) {
      const auto& c = kWBBackgroundColors[i];
      (*made)[i] = NSColor::colorWithRGBA(c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1);
    }
    return made;
  }();
  if (index < 0 || index >= static_cast<long>(colors->size())) return nullptr;
  return (*colors)[static_cast<size_t>(index)];
}

// The reverse of WBBackgroundColorAt. Components are stored as fractions of 255, and scaling back
// may land just beside a whole number, so they are rounded and not cut. Null, any alpha other than
// 1 and a colour outside the palette give -1.
long WBBackgroundColorIndex(const NSColorRef& color) {
  if (!color || color->alpha != 1) return -1;
  const long r = std::lround(color->red * 255), g = std::lround(color->green * 255), b = std::lround(color->blue * 255);
  for (size_t i = 0; i < kWBBackgroundColors.size(); ++i) {
    const auto& c = kWBBackgroundColors[i];
    if (c.red == r && c.green == g && c.blue == b) return static_cast<long>(i);
  }
  return -1;
}

// ---- Creation and set-up.

std::shared_ptr<KQViewWhiteBoardItemCtrl> KQViewWhiteBoardItemCtrl::initWithFileId(uint32_t fileId) {
  auto ctrl = initWithNibName<KQViewWhiteBoardItemCtrl>(kNibName, nullptr);
  if (!ctrl) return nullptr;
  ctrl->view()->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  ctrl->setFileID(fileId);
  return ctrl;
}

// The observer exists once viewDidLoad has run. Its block holds the controller weakly, so the
// registration does not keep the controller alive and has to be taken back here.
KQViewWhiteBoardItemCtrl::~KQViewWhiteBoardItemCtrl() {
  if (m_markObserver) NSNotificationCenter::defaultCenter().removeObserver(m_markObserver.get());
}

// Pages count from 1, so a new board stands on page 1 of 1 until setItemWithWBID brings the real
// numbers.
void KQViewWhiteBoardItemCtrl::initData() {
  itemType = kItemTypeWhiteBoard;
  int_BackgroundColor = 1;
  nCurPage = 1;
  nPageCount = 1;
}

// Builds the view tree in code. The frames are worked out for the default 800 by 600 size, and the
// autoresizing masks carry them to the real one.
void KQViewWhiteBoardItemCtrl::loadView() {
  auto made = NSView::make(NSRect{{0, 0}, kDefaultViewSize});
  setView(made);
  BuildControls();
}

void KQViewWhiteBoardItemCtrl::BuildControls() {
  auto root = view();
  const NSRect bounds = root->bounds();
  view_BottomArea = NSView::make(bounds);
  view_BottomArea->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  root->addSubview(view_BottomArea);

  // The nib's row: models of the choices the floating toolbar and its menus show.
  auto row = NSView::make(NSMakeRect(0, bounds.size.height - 30, bounds.size.width, 30));
  // Hidden, yet its controls are kept in step: page turns, the colour choice and the page
  // permission are written to them as well as to the toolbar.
  row->setHidden(true);
  row->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  root->addSubview(row);
  popBtn_Page = NSPopUpButton::make(NSMakeRect(40, 3, 70, 24));
  // The three menus stay empty until initPopBtnMenu fills them.
  popBtn_Page->setMenu(NSMenu::make());
  popBtn_Scale = NSPopUpButton::make(NSMakeRect(150, 3, 90, 24));
  popBtn_Scale->setMenu(NSMenu::make());
  popBtn_BackgroundColor = NSPopUpButton::make(NSMakeRect(250, 3, 60, 24));
  popBtn_BackgroundColor->setMenu(NSMenu::make());
  forwardPageBtn = KQImageStateButton::make(NSMakeRect(10, 3, 24, 24));
  backwarkPageBtn = KQImageStateButton::make(NSMakeRect(116, 3, 24, 24));
  Btn_Mark = NSButton::make(NSMakeRect(320, 3, 70, 24));
  Btn_Mark->setTitle(Text("whiteBoardView_Mark"));
  Btn_Save = NSButton::make(NSMakeRect(400, 3, 70, 24));
  // The list's type is spelled out because the controls have different classes and are added
  // through their common base.
  for (const std::shared_ptr<NSView>& control : std::initializer_list<std::shared_ptr<NSView>>{
           popBtn_Page, popBtn_Scale, popBtn_BackgroundColor, forwardPageBtn, backwarkPageBtn, Btn_Mark, Btn_Save})
    row->addSubview(control);
  leftTipsLab = NSTextField::make(NSMakeRect(0, 0, 200, 20));
  rightTipsLab = NSTextField::make(NSMakeRect(0, 0, 200, 20));
  progressLab = NSTextField::make(NSMakeRect(0, 0, 200, 20));
  for (const auto& label : {leftTipsLab, rightTipsLab, progressLab}) {
    label->setEditable(false);
    label->setBordered(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
  }

  // Not added to the tree here: startLoading puts this view over the board and stopLoading takes
  // it away.
  loadingView = NSView::make(bounds);
  loadingView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  loading = KQLoading::make(NSMakeRect((bounds.size.width - KQLoading::kSide) / 2, (bounds.size.height - KQLoading::kSide) / 2,
                                       KQLoading::kSide, KQLoading::kSide));
  // With all four margins flexible the spinner stays centred at any size. The progress text below
  // stretches in width instead, and at the default height of 600 its origin is at y 260.
  loading->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMinYMargin | NSViewMaxYMargin);
  loadingView->addSubview(loading);
  progressLab->setFrame(NSMakeRect(0, bounds.size.height / 2 - 40, bounds.size.width, 20));
  progressLab->setAlignment(NSTextAlignment::kCenter);
  progressLab->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin | NSViewMaxYMargin);
  loadingView->addSubview(progressLab);
}

void KQViewWhiteBoardItemCtrl::viewDidLoad() {
  KQViewMeetingDataItemCtrl::viewDidLoad();
  // shared_from_this needs a controller already owned by a shared_ptr, so the view must not be
  // loaded from a constructor.
  const auto self = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  // The blocks below are kept by the notification centre and by the toolbar host, which is itself
  // a member. A strong capture would keep this controller alive for as long as they are.
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = self;
  Btn_Save->setTitle(Text("whiteBoardView_Save"));
  Btn_Save->setTarget(self);
  Btn_Save->setAction("clickSaveButton:");
  Btn_Mark->setTarget(self);
  Btn_Mark->setAction("clickMarkButton:");
  changeMarkBtnState();
  m_markObserver = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationShowMarkBtn, nullptr, nullptr, [weak](const NSNotification&) {
        if (auto ctrl = weak.lock()) ctrl->changeMarkBtnState();
      });
  KQDataAreaToolBarHost::Placement placement;
  placement.toolbarType = KQDataAreaToolBar::kTypeWhiteBoard;
  placement.size = kToolBarSize;
  placement.bottomGap = kToolBarBottomGap;
  m_toolBarHost = KQDataAreaToolBarHost::make(self, view(), placement, self);
  m_toolBarHost->toolBarHiddenBlock = [weak] {
    if (auto ctrl = weak.lock()) ctrl->CloseMenuWindows();
  };
  // From here on toolbarView is set. Methods that need it call view() first, because the first
  // such call loads the view and so runs this method.
  toolbarView = m_toolBarHost->toolbarView();
  // Has to follow the making of the host, since addTrackingArea does nothing without one.
  addTrackingArea();
}

void KQViewWhiteBoardItemCtrl::setItemWithWBID(uint32_t wbId, NSSize pageSize, int32_t totalPage, int32_t page,
                                               int32_t zoom, const std::string&, int32_t, const NSColorRef& color,
                                               NSPoint) {
  int_UserData = wbId;
  // The map holds one board at a time, so the former board's pages go before the new id is taken.
  WBGraphicObjsMap.clear();
  // The page view may still show the objects of before: the next redraw is whole.
  m_drawWhole = true;
  // Objects still waiting to be appended belong to the former board and must not land on the new
  // one.
  m_drawAppended.clear();
  // The id is kept twice: nID goes to the container, int_UserData into the posted notifications.
  // Both must name the same board.
  nID = static_cast<int32_t>(wbId);
  cgPageSize = pageSize;
  // The former mutex is destroyed here, so no other thread may be inside onDraw, onDelete or
  // pageObjects at this moment. Until the first mutex exists, remote edits are not stored.
  lock = std::make_unique<std::mutex>();
  // Page, page count and zoom are just stored; initItemCtrlView passes page and zoom to the
  // container it makes.
  nCurPage = page;
  nPageCount = totalPage;
  nZoom = zoom;
  setBackGroundColor(color);
  // Called for its effect: it loads the view, without which toolbarView would still be null on the
  // next line.
  view();
  toolbarView->setTotalPage(totalPage);
  toolbarView->setCurrentPage(page);
}

void KQViewWhiteBoardItemCtrl::setFileGuid(const std::string& guid) {
  fileGuid = guid;
  view();
  // setFileID picks the document toolbar whatever the id, so when both setters are used the later
  // call decides which toolbar is shown.
  toolbarView->setToolbarType(guid == kNullGuid ? KQDataAreaToolBar::kTypeWhiteBoard : KQDataAreaToolBar::kTypeDocument);
}

void KQViewWhiteBoardItemCtrl::setFileID(uint32_t fileId) {
  fileID = fileId;
  view();
  toolbarView->setToolbarType(KQDataAreaToolBar::kTypeDocument);
}

void KQViewWhiteBoardItemCtrl::initItemCtrlView() {
  view();
  // Once: a second page container would stand over the first.
  if (containerView) return;
  initPopBtnMenu();
  initPageButton();
  // Uses the page size and id stored by setItemWithWBID; called earlier, it would build a page
  // from whatever those members held before.
  containerView = WBPageContainerView::initWithFrameAndWBInfo(view_BottomArea, cgPageSize, static_cast<uint64_t>(nID));
  if (!nameView) {
    // The width of 10 is a placeholder: resetNameFrame below sizes both views to the text.
    nameView = NSView::make(NSMakeRect(0, 0, 10, kNameHeight));
    nameView->setWantsLayer(true);
    nameView->layer().backgroundColor = kq_rgbByHexString(kNameColor);
    nameView->layer().cornerRadius = 3.0;
    nameView->layer().masksToBounds = true;
  }
  if (!nameTextField) {
    nameTextField = NSTextField::make(NSMakeRect(0, 0, 10, kNameHeight));
    nameTextField->setBackgroundColor(kq_rgbByHexString(kNameColor));
    nameTextField->setDrawsBackground(true);
    nameTextField->setTextColor(NSColor::whiteColor());
    nameTextField->setAlignment(NSTextAlignment::kCenter);
    nameTextField->setFont(NSFont::systemFontOfSize(kNameFontSize));
    nameTextField->setEditable(false);
    nameTextField->setBordered(false);
    nameTextField->setBezeled(false);
    nameTextField->setWantsLayer(true);
    nameTextField->layer().borderWidth = 1;
    nameTextField->layer().borderColor = kq_rgbByHexString(kNameColor);
  }
  // Above the page, which the container put in first.
  view_BottomArea->addSubview(nameView);
  nameView->addSubview(nameTextField);
  resetNameFrame();
  InstallContainerBlocks();
  // The zoom menu shows the board's zoom from the start: a resize gives the container the
  // zoom shown there, which would otherwise be the first entry's 400 %.
  if (const long tag = ScaleTagOfPercent(nZoom); tag >= 0) {
    // A zoom without a table entry skips this block, so menu and toolbar title keep what they
    // show; the container still gets the zoom below.
    auto menu = scaleMenuWindowController();
    menu->setSelectScaleID(static_cast<int32_t>(tag));
    if (toolbarView) toolbarView->setScaleTitle(menu->selectScaleTitle());
  }
  if (containerView) {
    containerView->setScale(nZoom / 100.0);
    // A board opened on a later page: the page view reports local edits on that page.
    containerView->SetCurPage(static_cast<uint32_t>(nID), nCurPage);
  }
  // A redraw asked for before the container existed.
  FlushDraw();
}

void KQViewWhiteBoardItemCtrl::InstallContainerBlocks() {
  if (!containerView) return;
  // The container is a member and keeps these blocks, so a strong capture would make a cycle and
  // neither would be released.
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  containerView->setAddObjectBlock([weak](uint32_t wbId, int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    auto self = weak.lock();
    if (!self || !obj) return;
    if (self->addObjectBlock) self->addObjectBlock(wbId, static_cast<uint32_t>(page), obj);
    // Indexing creates the page's list for its first object. No redraw is asked for, since the
    // edit was made in the page view itself.
    self->WBGraphicObjsMap[page].append(obj);
  });
  containerView->setModifyObjectBlock([weak](uint32_t wbId, int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    auto self = weak.lock();
    if (!self || !obj) return;
    if (self->modifyObjectBlock) self->modifyObjectBlock(wbId, static_cast<uint32_t>(page), obj);
    // Looked up with find and not by index: indexing would add an empty list for an unknown page,
    // and hasPage would then answer true for it.
    if (auto found = self->WBGraphicObjsMap.find(page); found != self->WBGraphicObjsMap.end()) found->second.replace(obj);
  });
  containerView->setDelObjectBlock([weak](uint32_t wbId, int32_t page, uint32_t objId) {
    auto self = weak.lock();
    if (!self) return;
    if (self->delObjectBlock) self->delObjectBlock(wbId, static_cast<uint32_t>(page), objId);
    if (auto found = self->WBGraphicObjsMap.find(page); found != self->WBGraphicObjsMap.end()) found->second.remove(objId);
  });
  containerView->setSetScrollBlock([weak](uint32_t wbId, NSPoint percent) {
    auto self = weak.lock();
    if (self && self->setScrollBlock) self->setScrollBlock(wbId, percent.x, percent.y);
  });
}

void KQViewWhiteBoardItemCtrl::startLoading() {
  view();
  // While detached the view does not follow resizes, so its frame is brought up to date each time
  // it is put back.
  loadingView->setFrame(view()->bounds());
  // Added last, so it covers the page and the name label.
  view_BottomArea->addSubview(loadingView);
  loading->startLoading();
}

void KQViewWhiteBoardItemCtrl::stopLoading() {
  // Also ends the converting state. The checks below allow a call before the view was ever loaded,
  // and nothing is loaded just to stop a spinner.
  fileConverting = false;
  if (loading) loading->stopLoading();
  if (loadingView) loadingView->removeFromSuperview();
}

// ---- Board state from the engine.

bool KQViewWhiteBoardItemCtrl::setScale(double value) {
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  const long tag = ScaleTagOfValue(value);
  // Menu and toolbar are updated later on the main queue, while the container gets the zoom at
  // once. Without a container the answer is false, but the menu still takes the value, and a later
  // resize will use it.
  dispatchMainAsync([weak, tag] {
    auto self = weak.lock();
    if (!self) return;
    auto menu = self->scaleMenuWindowController();
    // A value of no entry leaves the selection alone, so the toolbar shows the previous title
    // again.
    if (tag >= 0) menu->setSelectScaleID(static_cast<int32_t>(tag));
    if (self->toolbarView) self->toolbarView->setScaleTitle(menu->selectScaleTitle());
  });
  if (!containerView) return false;
  // Fit width is passed to the container as 7.0, while the menu entry above was found from the
  // value as given.
  return containerView->setScale(value == -0.01 ? 7.0 : value);
}

bool KQViewWhiteBoardItemCtrl::setBackGroundColor(const NSColorRef& color) {
  const long index = WBBackgroundColorIndex(color);
  // A colour outside the palette still goes to the page; just the menu and the toolbar keep their
  // former choice.
  if (index >= 0) {
    std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
    dispatchMainAsync([weak, index] {
      auto self = weak.lock();
      if (!self) return;
      // Menu tags count from 1 and the toolbar's ids from 0: palette index 2 selects the item
      // tagged 3 and toolbar colour 2.
      if (self->popBtn_BackgroundColor) self->popBtn_BackgroundColor->selectItemWithTag(index + 1);
      if (self->toolbarView) self->toolbarView->setColorID(static_cast<int32_t>(index));
    });
  }
  return containerView && containerView->setBackgroundColor(color);
}

// Like its neighbours that forward to the container, it answers false until initItemCtrlView has
// made one.
bool KQViewWhiteBoardItemCtrl::setIndicator(NSPoint point) { return containerView && containerView->setIndicator(point); }

bool KQViewWhiteBoardItemCtrl::RotateWithAngle(int32_t angle) { return containerView && containerView->RotateWithAngle(angle); }

void KQViewWhiteBoardItemCtrl::SetScrollPosition(uint64_t wbId, double x, double y) {
  if (containerView) containerView->SetScrollPosition(wbId, x, y);
}

std::shared_ptr<WBPictureGraphics> KQViewWhiteBoardItemCtrl::pictureGraphicsWithFilePath(const std::string& path,
                                                                                          const std::string& guid) {
  return containerView ? containerView->pictureGraphicsWithFilePath(path, guid) : nullptr;
}

// ---- Remote edits and drawing.

void KQViewWhiteBoardItemCtrl::onDraw(const std::shared_ptr<WBGraphicsObj>& obj, int32_t page) {
  bool onTop = false;
  if (obj && lock) {
    std::lock_guard<std::mutex> held(*lock);
    auto& objects = WBGraphicObjsMap[page];
    // Must be asked before the insertion, after which the id would be found. A new id with a
    // non-zero z index counts as lying on top and can be appended. The same id arriving again is a
    // change to an object already drawn, so the page is redrawn whole.
    onTop = obj->m_zIndex != 0 && !objects.find(obj->m_id);
    objects.insertRemote(obj);
  }
  MarkDraw(page, onTop ? obj : nullptr);
}

void KQViewWhiteBoardItemCtrl::onDelete(uint32_t objId, int32_t page) {
  if (lock) {
    std::lock_guard<std::mutex> held(*lock);
    if (auto found = WBGraphicObjsMap.find(page); found != WBGraphicObjsMap.end()) found->second.remove(objId);
  }
  // A removed object cannot be taken back out by appending, so a deletion asks for the whole page.
  draw(page);
}

void KQViewWhiteBoardItemCtrl::draw(int32_t page) { MarkDraw(page, nullptr); }

void KQViewWhiteBoardItemCtrl::MarkDraw(int32_t page, const std::shared_ptr<WBGraphicsObj>& appended) {
  // A page of -1 stands for the current one. Edits to other pages need no drawing now: they are in
  // the map, and ShowPage draws the page whole when it is turned to.
  if (page != -1 && page != nCurPage) return;
  // Once a whole redraw is due, appended objects need not be collected, because that redraw reads
  // them from the map. Three new objects arriving before the queue runs give one append of three;
  // a deletion among them turns it into one whole redraw.
  if (appended && !m_drawWhole) m_drawAppended.push_back(appended);
  else m_drawWhole = true;
  m_drawPending = true;
  // Two flags with different lives: m_drawScheduled says a flush is queued, m_drawPending that
  // there is something to draw. The second outlasts a flush that could not deliver.
  if (m_drawScheduled) return;
  m_drawScheduled = true;
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  dispatchMainAsync([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the flush, so that a mark made during it queues another one.
    self->m_drawScheduled = false;
    self->FlushDraw();
  });
}

void KQViewWhiteBoardItemCtrl::FlushDraw() {
  if (!m_drawPending || !containerView) return;
  // The page view holds the page as of the last hand-over once one was made.
  const bool whole = m_drawWhole || m_redrawCount == 0;
  // If the container refuses, the pending state is kept whole and the next flush tries again. The
  // page is read from nCurPage now, not from the time of the mark.
  if (!(whole ? containerView->reDraw(pageObjects(nCurPage)) : containerView->appendObjects(m_drawAppended))) return;
  m_drawPending = false;
  m_drawWhole = false;
  m_drawAppended.clear();
  ++m_redrawCount;
}

std::vector<std::shared_ptr<WBGraphicsObj>> KQViewWhiteBoardItemCtrl::pageObjects(int32_t page) const {
  // Stays empty when there is no mutex yet. Otherwise it is held until the returned list has been
  // built, so a remote edit cannot change the page halfway through.
  std::unique_lock<std::mutex> held;
  if (lock) held = std::unique_lock<std::mutex>(*lock);
  const auto found = WBGraphicObjsMap.find(page);
  return found == WBGraphicObjsMap.end() ? std::vector<std::shared_ptr<WBGraphicsObj>>{} : found->second.objects();
}

// True for a page that has an entry, even if its objects have since been removed: a removal
// empties the list but leaves the entry.
bool KQViewWhiteBoardItemCtrl::hasPage(int32_t page) const { return WBGraphicObjsMap.count(page) != 0; }

// ---- Pages.

void KQViewWhiteBoardItemCtrl::SetCurPage(int32_t page) {
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  // The controls follow on the main queue, while the page itself is switched at once by ShowPage
  // below. The page menu has no item below 1, so smaller numbers select page 1.
  dispatchMainAsync([weak, page] {
    auto self = weak.lock();
    if (!self) return;
    if (self->popBtn_Page) self->popBtn_Page->selectItemWithTag(page < 1 ? 1 : page);
    if (self->toolbarView) self->toolbarView->setCurrentPage(page);
  });
  ShowPage(page);
}

void KQViewWhiteBoardItemCtrl::ShowPage(int32_t page) {
  // Set first: MarkDraw drops requests for any page but nCurPage, and the name label prints it.
  nCurPage = page;
  if (containerView) containerView->SetCurPage(static_cast<uint32_t>(nID), page);
  // Asks for the whole page, which also discards objects waiting to be appended to the page just
  // left.
  draw(page);
  resetNameFrame();
}

void KQViewWhiteBoardItemCtrl::TurnPageTo(int32_t page) {
  SetCurPage(page);
  // The user's turns pass through here so that they are announced; SetCurPage alone posts nothing.
  PostUserChoice("userSetCurPageIndexWBNotification", "nPage", page);
}

// Forward means towards page 1, as the button's left arrow shows: from page 3 it goes to page 2,
// and on page 1 it does nothing.
void KQViewWhiteBoardItemCtrl::onGoForward() {
  if (nCurPage < 2) return;
  const int32_t page = nCurPage - 1;
  nCurPage = page;
  if (popBtn_Page) popBtn_Page->selectItemWithTag(page);
  // Needs the new nCurPage: after stepping from page 2 to page 1 this switches the forward button
  // off.
  pageButtonEnableByAuthority(true);
  TurnPageTo(page);
}

// The counterpart, towards the last page: on page 5 of 5 it does nothing.
void KQViewWhiteBoardItemCtrl::onGoBackward() {
  if (nCurPage >= nPageCount) return;
  const int32_t page = nCurPage + 1;
  nCurPage = page;
  if (popBtn_Page) popBtn_Page->selectItemWithTag(page);
  pageButtonEnableByAuthority(true);
  TurnPageTo(page);
}

void KQViewWhiteBoardItemCtrl::whenPageMenuChanged(const NSMenuItemRef& item) {
  if (!item) return;
  TurnPageTo(static_cast<int32_t>(item->tag()));
  // Page items carry their page number as the tag. The buttons are refreshed afterwards because
  // the turn is what sets nCurPage.
  pageButtonEnableByAuthority(true);
}

void KQViewWhiteBoardItemCtrl::previousBtnAction() {
  if (!toolbarView || toolbarView->currentPage() < 2) return;
  const int32_t page = toolbarView->currentPage() - 1;
  // Set at once although SetCurPage sets it too: that update is queued, and a second click
  // arriving before it would count from the old page.
  toolbarView->setCurrentPage(page);
  TurnPageTo(page);
}

void KQViewWhiteBoardItemCtrl::nextBtnAction() {
  if (!toolbarView || toolbarView->currentPage() >= toolbarView->totalPage()) return;
  const int32_t page = toolbarView->currentPage() + 1;
  toolbarView->setCurrentPage(page);
  TurnPageTo(page);
}

void KQViewWhiteBoardItemCtrl::didChangePage(long page) { TurnPageTo(static_cast<int32_t>(page)); }

void KQViewWhiteBoardItemCtrl::changeToolBarPageAuthority(bool allowed) {
  if (popBtn_Page) popBtn_Page->setEnabled(allowed);
  pageButtonEnableByAuthority(allowed);
}

// Permission and position both have to allow a button. With permission on page 1 of 3, forward is
// off and backward on; without it both are off.
void KQViewWhiteBoardItemCtrl::pageButtonEnableByAuthority(bool allowed) {
  if (!forwardPageBtn || !backwarkPageBtn) return;
  forwardPageBtn->setEnabled(allowed && nCurPage >= 2);
  backwarkPageBtn->setEnabled(allowed && nCurPage < nPageCount);
}

// The notification carries the board's id beside the chosen value, so that an observer can tell
// which board was meant.
void KQViewWhiteBoardItemCtrl::PostUserChoice(const char* notification, const char* key, long value) {
  auto info = NSMutableDictionary::make();
  info->setObject(NSNumber::numberWithUnsignedLongLong(int_UserData), NSString::from("dwWBID"));
  info->setObject(NSNumber::numberWithInteger(value), NSString::from(key));
  NSNotificationCenter::defaultCenter().postNotification(notification, info);
}

// ---- Menus.

void KQViewWhiteBoardItemCtrl::initPopBtnMenu() {
  view();
  const auto self = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  popBtn_Scale->setEnabled(true);
  popBtn_BackgroundColor->setEnabled(true);
  // Stays off until changeToolBarPageAuthority grants page turning.
  popBtn_Page->setEnabled(false);

  auto scale = popBtn_Scale->menu();
  // Emptied first, so that filling the menu again does not double its entries.
  scale->removeAllItems();
  for (const auto& factor : kWBScaleFactors) {
    auto item = NSMenuItem::make(Text(factor.key), "whenScaleMenuChanged:");
    item->setTag(factor.tag);
    item->setKeyEquivalent("");
    item->setTarget(self);
    scale->addItem(item);
  }

  auto colors = popBtn_BackgroundColor->menu();
  colors->removeAllItems();
  for (const auto& color : kWBBackgroundColors) {
    auto item = NSMenuItem::make("", "whenBackGroundColorMenuChanged:");
    item->setTag(color.tag);
    item->setImage(NSImage::imageNamed("img-whiteboard-bgmenuitem-" + std::to_string(color.tag)));
    item->setEnabled(true);
    item->setTarget(self);
    colors->addItem(item);
  }
  popBtn_BackgroundColor->selectItemWithTag(static_cast<long>(int_BackgroundColor));

  auto pages = popBtn_Page->menu();
  // Rebuilt when the item count differs from the page count; an unchanged count keeps the items.
  if (pages->numberOfItems() != nPageCount) {
    pages->removeAllItems();
    const std::string pattern = Text("%ld");
    // Listed from the last page down: three pages read 3, 2, 1. Selection goes by tag, so the
    // order does not affect it.
    for (long page = nPageCount; page >= 1; --page) {
      auto item = NSMenuItem::make(FormatNumber(pattern, page), "whenPageMenuChanged:");
      item->setTag(page);
      item->setTarget(self);
      pages->addItem(item);
    }
  }
  popBtn_Page->selectItemWithTag(nCurPage < 2 ? 1 : nCurPage);
}

void KQViewWhiteBoardItemCtrl::initPageButton() {
  view();
  const auto self = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  // Refers to the member pointers without copying them, which is enough for a list that lives as
  // long as the loop.
  struct Side {
    const std::shared_ptr<KQImageStateButton>& button;
    const char* disabled;
    const char* normal;
    const char* action;
  };
  for (const Side& side : {Side{forwardPageBtn, "img-meetingdata-tabbarbtn-goleft-disable",
                                "img-meetingdata-tabbarbtn-goleft-normal", "onGoForward"},
                           Side{backwarkPageBtn, "img-meetingdata-tabbarbtn-goright-disable",
                                "img-meetingdata-tabbarbtn-goright-normal", "onGoBackward"}}) {
    side.button->setStateButtonType(1);
    side.button->setDisableImage(NSImage::imageNamed(side.disabled));
    side.button->setStateImage(1, NSImage::imageNamed(side.normal));
    side.button->setTarget(self);
    side.button->setAction(side.action);
  }
  forwardPageBtn->setEnabled(false);
}

// Action names are matched as plain text, so they must equal, colon included, the strings given to
// the buttons and menu items. The comma runs the handler and then answers true for handled;
// unknown names go to the base class.
bool KQViewWhiteBoardItemCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "whenScaleMenuChanged:") return whenScaleMenuChanged(SenderItem(sender)), true;
  if (action == "whenBackGroundColorMenuChanged:") return whenBackGroundColorMenuChanged(SenderItem(sender)), true;
  if (action == "whenPageMenuChanged:") return whenPageMenuChanged(SenderItem(sender)), true;
  if (action == "onGoForward") return onGoForward(), true;
  if (action == "onGoBackward") return onGoBackward(), true;
  if (action == "clickMarkButton:") return clickMarkButton(), true;
  if (action == "clickSaveButton:") return clickSaveButton(), true;
  return KQViewMeetingDataItemCtrl::performAction(action, sender);
}

void KQViewWhiteBoardItemCtrl::clickMarkButton() {
  if (markToolWindowBlock) markToolWindowBlock();
}

void KQViewWhiteBoardItemCtrl::clickSaveButton() {
  if (containerView) containerView->saveWhiteBoard();
}

// ---- Zoom.

void KQViewWhiteBoardItemCtrl::ApplyLocalScale(long tag) {
  const WBScaleFactor* factor = ScaleByTag(tag);
  if (!factor) return;
  // Each form has its receiver: the notification carries the table's whole-number zoom, the
  // container takes the value column.
  PostUserChoice("userSetScaleForWBPageNotification", "nZoom", factor->zoom);
  if (containerView) containerView->setScale(factor->value);
}

void KQViewWhiteBoardItemCtrl::whenScaleMenuChanged(const NSMenuItemRef& item) {
  if (!item) return;
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  // The tag is read now, so the queued block needs neither the item nor its menu.
  const long tag = item->tag();
  dispatchMainAsync([weak, tag] {
    if (auto self = weak.lock()) self->ApplyLocalScale(tag);
  });
}

void KQViewWhiteBoardItemCtrl::viewDidResize() {
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  dispatchMainAsync([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Fitted zooms depend on the view's size, so the selected entry is applied again after a
    // resize. It goes straight to the container and not through ApplyLocalScale, because a resize
    // is not a choice to announce.
    const WBScaleFactor* factor = ScaleByTag(self->scaleMenuWindowController()->selectScaleID());
    if (factor && self->containerView) self->containerView->setScale(factor->value);
    self->addTrackingArea();
  });
}

// ---- Background colour.

void KQViewWhiteBoardItemCtrl::ApplyLocalColor(long index) {
  const NSColorRef color = WBBackgroundColorAt(index);
  // An index outside the palette ends here: nothing is painted, stored or posted.
  if (!color) return;
  if (containerView) containerView->setBackgroundColor(color);
  int_BackgroundColor = static_cast<uint64_t>(index);
  PostUserChoice("userSetBKColorForWBPageNotification", "nColor", index);
}

void KQViewWhiteBoardItemCtrl::whenBackGroundColorMenuChanged(const NSMenuItemRef& item) {
  // From the menu's count from 1 to the palette's from 0: the item tagged 3 is index 2.
  if (item) ApplyLocalColor(item->tag() - 1);
}

// ---- Menu windows.

std::shared_ptr<KQColorMenuWindowController> KQViewWhiteBoardItemCtrl::colorMenuWindowController() {
  // Made on first use and then kept. The callback holds this controller weakly, since the menu is
  // a member and a strong capture would make a cycle.
  if (m_colorMenu) return m_colorMenu;
  m_colorMenu = KQColorMenuWindowController::make();
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  m_colorMenu->colorMenuCallback = [weak](uint32_t colorID) {
    auto self = weak.lock();
    // Checked here as well as in ApplyLocalColor, so that the toolbar never shows a colour id from
    // this menu that the page did not get.
    if (!self || !WBBackgroundColorAt(colorID)) return;
    self->ApplyLocalColor(colorID);
    if (self->toolbarView) self->toolbarView->setColorID(static_cast<int32_t>(colorID));
  };
  return m_colorMenu;
}

std::shared_ptr<KQScaleMenuWindowController> KQViewWhiteBoardItemCtrl::scaleMenuWindowController() {
  // Made on first use by whoever asks first: the set-up of the zoom, a resize or a click. All of
  // them share this one menu, whose selection is the zoom a resize applies again.
  if (m_scaleMenu) return m_scaleMenu;
  m_scaleMenu = KQScaleMenuWindowController::make();
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = std::static_pointer_cast<KQViewWhiteBoardItemCtrl>(shared_from_this());
  m_scaleMenu->sacleMenuCallback = [weak](uint32_t scaleID, const std::string& key) {
    auto self = weak.lock();
    if (!self) return;
    self->ApplyLocalScale(scaleID);
    if (self->toolbarView) self->toolbarView->setScaleTitle(key);
  };
  return m_scaleMenu;
}

std::shared_ptr<KQSwitchShareWindowController> KQViewWhiteBoardItemCtrl::switchShareWindowController() {
  // Loads the view, since viewDidLoad is what makes the host used on the next line.
  view();
  return m_toolBarHost->switchShareWindow();
}

void KQViewWhiteBoardItemCtrl::ShowMenuWindow(const std::shared_ptr<NSWindowController>& menu, double x, double dx) {
  auto own = menu->window();
  auto tabWindow = view()->window();
  // As a child window the menu moves with the tab's window and stays above it.
  if (tabWindow) tabWindow->addChildWindow(own, NSWindowOrderingMode::kAbove);
  menu->showWindow(shared_from_this());
  NSPoint origin = toolbarView->frame().origin;
  if (tabWindow) {
    // From the view to the window's content and then, by adding the window's origin, to the
    // screen. A toolbar at (100, 20) in a window at (300, 200) gives (400, 220); a colour click at
    // x 200 then puts the menu at (450, 261).
    origin = view()->convertPointToView(origin, tabWindow->contentView().get());
    origin.x += tabWindow->frame().origin.x;
    origin.y += tabWindow->frame().origin.y;
  }
  own->setFrameOrigin({origin.x + x - dx, origin.y + kMenuGap});
}

void KQViewWhiteBoardItemCtrl::colorMenuBtnAction(double x) { ShowMenuWindow(colorMenuWindowController(), x, kColorMenuShift); }

void KQViewWhiteBoardItemCtrl::windowScaleBtnAction(double x) {
  ShowMenuWindow(scaleMenuWindowController(), x, kScaleMenuShift);
}

void KQViewWhiteBoardItemCtrl::CloseMenuWindows() {
  // Reads the members and not the getters, which would create a menu window just to close it.
  if (m_colorMenu) m_colorMenu->closeMenu();
  if (m_scaleMenu) m_scaleMenu->closeMenu();
}

// ---- Toolbar.

void KQViewWhiteBoardItemCtrl::stopShareBtnAction() {
  if (auto tab = item()) tab->closedAction();
}

void KQViewWhiteBoardItemCtrl::switchBtnAction() { switchShareWindowController()->setFramePoint(view(), toolbarView); }

void KQViewWhiteBoardItemCtrl::markBtnAction(bool) {
  if (markToolWindowBlock) markToolWindowBlock();
}

// The host has pinned or released the toolbar already.
void KQViewWhiteBoardItemCtrl::fixedBtnAction(bool fixed) { isFixed = fixed; }

void KQViewWhiteBoardItemCtrl::addTrackingArea() {
  if (m_toolBarHost) m_toolBarHost->updateTrackingAreas();
}

// ---- Name label and mark button.

void KQViewWhiteBoardItemCtrl::resetNameFrame() {
  // ShowPage may call this before initItemCtrlView has made the label; there is nothing to lay out
  // then, and initItemCtrlView calls it again.
  if (!nameView || !nameTextField || !view_BottomArea) return;
  std::string prefix;
  RoomUserInfoObj user;
  auto* data = ConfDataContainerAdaptor::getInstance();
  // Without a known user or a nickname the prefix stays empty and the text starts with the board's
  // name.
  if (data && data->userMgr && data->userMgr->getUser(userID, &user) && user.strNickName && user.strNickName->length() > 0)
    prefix = user.strNickName->utf8() + "-";
  std::string text = prefix + whiteBoardName;
  // A single page shows no counter. Nickname "Guest" and board "Plan" on page 2 of 5 read
  // "Guest-Plan(2/5)".
  if (nPageCount >= 2) text += "(" + std::to_string(nCurPage) + "/" + std::to_string(nPageCount) + ")";
  const auto font = NSFont::systemFontOfSize(kNameFontSize);
  // Measured with the font size the field was given in initItemCtrlView; the two must stay the
  // same or the label no longer fits its text.
  const double width = std::ceil(TextSystem::current().sizeOfText(*NSString::from(text), *font).width);
  nameTextField->setStringValue(text);
  const NSRect area = view_BottomArea->bounds();
  // Placed from the top edge: in an area 600 high the origin is at 600 - 10 - 28 = 562. The
  // flexible lower margin set next keeps it at the top when the area grows.
  nameView->setFrame(NSMakeRect(kNameInset, area.size.height - kNameInset - kNameHeight, width + kNamePadding, kNameHeight));
  nameView->setAutoresizingMask(NSViewMinYMargin);
  // 12 points give a line of 15, which the next line centres in the 28 high label at y 6.5.
  const double lineHeight = std::ceil(kNameFontSize * 1.25);
  nameTextField->setFrame(NSMakeRect(0, (kNameHeight - lineHeight) / 2, width + kNamePadding, lineHeight));
}

void KQViewWhiteBoardItemCtrl::changeMarkBtnState() {
  if (!Btn_Mark) return;
  IMarkToolWhiteBoardCtrl* tool = MeetingServices::markToolWhiteBoard();
  // Without a mark tool the button shows its unpressed look.
  const bool shown = tool && tool->bShowMarkTool();
  Btn_Mark->setImage(NSImage::imageNamed(shown ? "wb_marking_pressed" : "wb_marking"));
  Btn_Mark->setAttributedTitle(Btn_Mark->title(), shown ? NSColor::whiteColor() : kq_rgbByHexString(kMarkTitleColor));
}

// ---- Closing and language.

void KQViewWhiteBoardItemCtrl::onItemClosed() {
  // The check keeps a tab closed before it was ever shown from building its whole view just to
  // hide it.
  if (isViewLoaded()) view()->setHidden(true);
  CloseMenuWindows();
}

void KQViewWhiteBoardItemCtrl::languageChanged() {
  if (popBtn_Scale) {
    auto menu = popBtn_Scale->menu();
    // The items were made from the same table with the same tags, so an item that is found has its
    // table entry and the lookup cannot give null. Before initPopBtnMenu the menu is empty and
    // nothing is renamed.
    for (long tag : {8L, 7L, 0L, 1L, 2L, 3L, 4L, 5L, 6L})
      if (auto item = menu->itemWithTag(tag)) item->setTitle(Text(ScaleByTag(tag)->key));
  }
  if (Btn_Save) Btn_Save->setTitle(Text("whiteBoardView_Save"));
  changeMarkBtnState();
  if (auto switcher = m_toolBarHost ? m_toolBarHost->madeSwitchShareWindow() : nullptr) switcher->languageChanged();
}
