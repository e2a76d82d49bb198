/*
 * Runs the floating palette of drawing tools beside the meeting window's board. A button's action
 * string reaches performAction, which finds its tag in kButtons and calls pressButton; that sets
 * the current tool, opens a pop-over or starts a panel. The choices are kept in members such as
 * m_objectType, m_lineWidth and m_strokeColor, and resetWBGraphicsBlock is then run to tell the
 * page that they changed, so a member must be set before the block runs. One instance serves the
 * whole process, and its window and pop-overs are built only when first needed.
 */
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/appkit/NSColorPanel.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUUID.h"
#include "ui/app/GlobalMethods.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MeetingPanels.h"
#include "ui/whiteboard/KQColorPopVC.h"
#include "ui/whiteboard/KQLineStylePopVC.h"
#include "ui/whiteboard/KQObjectTypePopovers.h"
#include "ui/whiteboard/documents/KQFileModel.h"

namespace {

constexpr const char* kBackground = "32374A";
constexpr long kStatusWindowLevel = 25;
// The two column offsets and the row step both leave 4 points between buttons: 6 + 32 + 4 = 42
// across, 32 + 4 = 36 down.
constexpr double kButtonSide = 32, kColumnX[2] = {6, 42}, kRowStep = 36, kTopBand = 28;

struct ButtonSpec {
  long tag;
  const char* action;
  const char* image;  // for the group buttons: the image of the first variant
  const char* toolTip;
};
// The order here is the order on the palette, filled left to right and then down. The tag ties a
// row to the switches in pressButton, imageViewTag and ToolTipKey, and the action string must be
// unique, since performAction takes the first match.
constexpr ButtonSpec kButtons[] = {
    {1000, "clickCloseBtn:", "wb_tool_close", "whiteBoardMarkTool_Close"},
    {1001, "clickSelectBtn:", "wb_tool_select", "whiteBoardMarkTool_Select"},
    {1002, "clickHandBtn:", "wb_tool_hand", ""},
    {1003, "clickEraserBtn:", "wb_tool_eraser", "whiteBoardMarkTool_Eraser"},
    {1004, "clickPencilBtn:", "wb_tool_pencil", "whiteBoardMarkTool_Stylus"},
    {1005, "clickLineBtn:", "wb_tool_line", "whiteBoardMarkTool_Straight"},
    {1006, "clickRectangleBtn:", "wb_tool_rectangle", "whiteBoardMarkTool_Rect"},
    {1007, "clickTextBtn:", "wb_tool_text", "whiteBoardMarkTool_Text"},
    {1008, "clickPictureBtn:", "wb_tool_picture", "whiteBoardMarkTool_Picture"},
    {1009, "clickLineTypeBtn:", "wb_tool_linetype", "whiteBoardMarkTool_Mode"},
    {1010, "clickColorBtn:", "wb_tool_color", "whiteBoardMarkTool_Color"},
    {1011, "clickFontBtn:", "wb_tool_font", "whiteBoardMarkTool_Font"},
    {1012, "clickRotateLeftBtn:", "wb_tool_rotateLeft", ""},
    {1013, "clickRotateRightBtn:", "wb_tool_rotateRight", ""},
};

// A key with no text is shown as the key itself; an empty key, as the hand and rotate buttons
// have, gives an empty tool tip without a lookup.
std::string Localised(const std::string& key) {
  if (key.empty()) return "";
  const auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Hands the palette's window events to it, weakly.
class PaletteWindowDelegate final : public NSWindowDelegate {
 public:
  explicit PaletteWindowDelegate(const std::shared_ptr<KQMarkToolWhiteBoardCtrl>& owner) : m_owner(owner) {}
  void windowDidBecomeKey(NSWindow&) override {
    if (auto owner = m_owner.lock()) owner->windowDidBecomeKey();
  }
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect) override {
    if (auto owner = m_owner.lock()) return owner->windowWillPositionSheet(window, sheet, rect);
    return rect;
  }

 private:
  // The controller keeps this delegate in m_windowDelegate, so a strong pointer back would form a
  // cycle.
  std::weak_ptr<KQMarkToolWhiteBoardCtrl> m_owner;
};

// Returns a reference to the pointer itself, so shareInstance can fill it while exists() can test
// it without creating anything.
std::shared_ptr<KQMarkToolWhiteBoardCtrl>*& Instance() {
  static std::shared_ptr<KQMarkToolWhiteBoardCtrl>* instance = nullptr;
  return instance;
}

// Asking for a shared panel creates it, so each is first checked for existence; otherwise closing
// the palette could build a panel just to close it.
void CloseSharedPanels() {
  if (NSFontPanel::sharedFontPanelExists()) NSFontPanel::sharedFontPanel()->close();
  if (NSColorPanel::sharedColorPanelExists()) NSColorPanel::sharedColorPanel()->close();
}

std::shared_ptr<NSWindow> MeetingWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance()->window() : nullptr;
}

}  // namespace

// The instance lives until the process ends: it is never destroyed, so page views that
// hold it weakly and the meeting window's calls never find it gone.
std::shared_ptr<KQMarkToolWhiteBoardCtrl> KQMarkToolWhiteBoardCtrl::shareInstance() {
  auto& instance = Instance();
  if (instance) return *instance;
  // The pointer is stored before Create runs, so a call to shareInstance from within Create gets
  // this same object. Create is separate from the constructor because it needs shared_from_this(),
  // which works only once a shared_ptr owns the object.
  instance = new std::shared_ptr<KQMarkToolWhiteBoardCtrl>(new KQMarkToolWhiteBoardCtrl());
  (*instance)->Create();
  return *instance;
}

bool KQMarkToolWhiteBoardCtrl::exists() { return Instance() != nullptr; }

KQMarkToolWhiteBoardCtrl::~KQMarkToolWhiteBoardCtrl() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
  UiLogLine("************* dealloc KQMarkToolWhiteBoardCtrl ****************");
}

void KQMarkToolWhiteBoardCtrl::Create() {
  // The starting tool and the stored variants must agree: the pen is current with variant 3, so
  // m_objectType below is 3 too. Line and shape start at 1 and 5, the values their buttons choose
  // on a first press.
  m_currentTag = kPen;
  m_penType = 3;
  m_lineType = 1;
  m_rectType = 5;
  m_showMarkTool = true;
  // The window is built on first use (window()): the program makes the instance before
  // its application object exists.
  m_objectType = 3;
  m_lineWidth = 2;
  m_lineStyle = 0;
  m_strokeColor = NSColor::greenColor();
  m_fillMode = 0;
  m_fillColor = NSColor::greenColor();
  m_font = NSFont::fontWithName("Times", 24);
  m_textColor = NSColor::blackColor();
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [](NSObject& observer, const NSNotification& note) { static_cast<KQMarkToolWhiteBoardCtrl&>(observer).changeColor(note); },
      NSColorPanelColorDidChangeNotification, nullptr);
}

void KQMarkToolWhiteBoardCtrl::loadWindow() {
  auto w = NSWindow::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView);
  w->setFrame(NSMakeRect(0, 0, kWidth, kHeight));
  // closeWindow closes this window and showWindow brings the same one back, so closing must not
  // release it.
  w->setReleasedWhenClosed(false);
  auto content = w->contentView();
  const auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  int index = 0;
  for (const ButtonSpec& spec : kButtons) {
    const int row = index / 2, column = index % 2;
    ++index;
    // Rows are counted down from the top while y grows upward. Index 5 is row 2, column 1, so x is
    // 42 and y is kHeight - 28 - 32 - 72 = kHeight - 132.
    auto button = NSButton::make(
        NSMakeRect(kColumnX[column], kHeight - kTopBand - kButtonSide - row * kRowStep, kButtonSide, kButtonSide));
    button->setBordered(false);
    button->setTag(spec.tag);
    button->setTarget(self);
    button->setAction(spec.action);
    content->addSubview(button);
    // The map holds the buttons weakly; the content view they were added to keeps them alive, and
    // button() returns null once one is gone.
    m_buttons[spec.tag] = button;
  }
  setWindow(w);
}

void KQMarkToolWhiteBoardCtrl::windowDidLoad() {
  KQWindowController::windowDidLoad();
  auto w = window();
  m_windowDelegate = std::make_shared<PaletteWindowDelegate>(
      std::static_pointer_cast<KQMarkToolWhiteBoardCtrl>(shared_from_this()));
  // A window does not retain its delegate, so m_windowDelegate has to hold it for as long as the
  // window is used.
  w->setDelegate(m_windowDelegate);
  w->setLevel(kStatusWindowLevel);
  w->setTitlebarAppearsTransparent(true);
  w->setMovableByWindowBackground(true);
  auto content = w->contentView();
  content->setWantsLayer(true);
  content->layer().backgroundColor = kq_rgbByHexString(kBackground);
  // Each button gets its normal image first, then the current tool's is replaced by its "_hot"
  // one; the other order would wipe the highlight.
  for (const ButtonSpec& spec : kButtons) SetButtonImage(spec.tag, imageViewTag(spec.tag));
  SetButtonImage(m_currentTag, imageViewTag(m_currentTag) + "_hot");
  resetOriginRect();
  languageChanged();
}

// window() builds the palette if it isn't loaded yet, so asking for a button is enough to create
// it. An unknown tag gives null.
std::shared_ptr<NSButton> KQMarkToolWhiteBoardCtrl::button(long tag) {
  window();
  auto found = m_buttons.find(tag);
  return found == m_buttons.end() ? nullptr : found->second.lock();
}

std::string KQMarkToolWhiteBoardCtrl::buttonImageName(long tag) {
  window();
  auto found = m_shownImages.find(tag);
  return found == m_shownImages.end() ? "" : found->second;
}

// The name is recorded beside the image because buttonImageName answers from m_shownImages. An
// empty name clears the button's image.
void KQMarkToolWhiteBoardCtrl::SetButtonImage(long tag, const std::string& name) {
  auto b = button(tag);
  if (!b) return;
  m_shownImages[tag] = name;
  b->setImage(name.empty() ? nullptr : NSImage::imageNamed(name));
}

// The three group buttons show the variant last picked, so their image follows m_penType,
// m_lineType or m_rectType; the others take theirs from the table. An unknown variant or tag gives
// an empty name, which callers test before adding "_hot".
std::string KQMarkToolWhiteBoardCtrl::imageViewTag(long tag) const {
  switch (tag) {
    case kPen: return m_penType == 3 ? "wb_tool_pencil" : m_penType == 4 ? "wb_tool_marker" : "";
    case kLine: return m_lineType == 1 ? "wb_tool_line" : m_lineType == 2 ? "wb_tool_arrow" : "";
    case kShape:
      return m_rectType == 5 ? "wb_tool_rectangle" : m_rectType == 6 ? "wb_tool_rounded" : m_rectType == 7 ? "wb_tool_ellipse" : "";
    default:
      for (const ButtonSpec& spec : kButtons)
        if (spec.tag == tag) return spec.image;
      return "";
  }
}

std::string KQMarkToolWhiteBoardCtrl::ToolTipKey(long tag) const {
  switch (tag) {
    case kPen: return m_penType == 4 ? "whiteBoardMarkTool_Highlighter" : "whiteBoardMarkTool_Stylus";
    case kLine: return m_lineType == 2 ? "whiteBoardMarkTool_Arrow" : "whiteBoardMarkTool_Straight";
    case kShape:
      return m_rectType == 6 ? "whiteBoardMarkTool_RoundRect" : m_rectType == 7 ? "whiteBoardMarkTool_Ellipse" : "whiteBoardMarkTool_Rect";
    default:
      for (const ButtonSpec& spec : kButtons)
        if (spec.tag == tag) return spec.toolTip;
      return "";
  }
}

void KQMarkToolWhiteBoardCtrl::languageChanged() {
  // Nothing is lost by returning early: windowDidLoad calls this again once the window and its
  // buttons exist.
  if (!isWindowLoaded()) return;
  window()->setTitle(Localised("whiteBoardMarkTool_Title"));
  for (const ButtonSpec& spec : kButtons)
    if (auto b = button(spec.tag)) b->setToolTip(Localised(ToolTipKey(spec.tag)));
  // The three controllers used below may not exist yet; this makes the missing ones and leaves the
  // rest alone.
  MakePopovers();
  penPopVC->languageChanged();
  linetypePopVC->languageChanged();
  rectTypePopVC->languageChanged();
}

// ---- Window states.

void KQMarkToolWhiteBoardCtrl::showWindow() {
  m_showMarkTool = true;
  // On a first show the window isn't loaded and this returns at once; window() below then loads
  // it, and windowDidLoad does the placing. On later shows this call follows a meeting window that
  // has moved or changed size.
  resetOriginRect();
  auto w = window();
  w->makeKeyAndOrderFront();
  // Becoming key makes windowDidBecomeKey bring the meeting window to the front, so the palette is
  // attached as a child above it afterwards. A child window also moves along with its parent.
  if (auto meeting = MeetingWindow()) meeting->addChildWindow(w, NSWindowOrderingMode::kAbove);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationShowMarkBtn);
}

void KQMarkToolWhiteBoardCtrl::closeWindow() {
  // Set before the notification goes out, so an observer that reads the flag sees the new state.
  // hiddenWindow, by contrast, leaves the flag alone and posts nothing, so the palette is out of
  // sight but still counted as shown.
  m_showMarkTool = false;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationShowMarkBtn);
  CloseSharedPanels();
  if (isWindowLoaded()) window()->close();
}

void KQMarkToolWhiteBoardCtrl::hiddenWindow() {
  CloseSharedPanels();
  if (isWindowLoaded()) window()->orderOut();
}

// The loaded test comes first so that a mere question doesn't build the window.
bool KQMarkToolWhiteBoardCtrl::isWindowVisible() { return isWindowLoaded() && window()->isVisible(); }

// Puts the palette's top edge level with the board's top. Origins are at the bottom left, so its
// height is taken off: with the meeting window at y 100, a status bar of 40, a board of 600 and a
// palette of 300, y is 100 + 40 + 600 - 300 = 440, and the top lies at 740.
void KQMarkToolWhiteBoardCtrl::resetOriginRect() {
  if (!isWindowLoaded() || !KQWndMainFrameCtrl::bExistInstance()) return;
  auto frame = KQWndMainFrameCtrl::instance();
  auto meeting = frame->window();
  if (!meeting) return;
  const NSRect m = meeting->frame();
  const double boardHeight = frame->viewCtrl_MeetingDataArea ? frame->viewCtrl_MeetingDataArea->getWBHeight() : 0;
  const double height = window()->frame().size.height;
  const auto& state = frame->MainframeWndState;
  // Each link is checked since any may be null. Only full screen with at least one entry in the
  // set drops the status bar height and the side inset; full screen with an empty set is placed as
  // in the normal window.
  const bool areas = state && state->fullArea && state->fullArea->idSet && state->fullArea->idSet->count() > 0;
  NSPoint origin;
  if (frame->isMainframeFullScreen() && areas) {
    origin = {m.origin.x, m.origin.y + boardHeight - height};
  } else {
    auto status = frame->viewCtrl_StatusBar ? frame->viewCtrl_StatusBar->view() : nullptr;
    const double statusHeight = status ? status->frame().size.height : 0;
    origin = {m.origin.x + kNormalInset, m.origin.y + statusHeight + boardHeight - height};
  }
  window()->setFrameOrigin(origin);
}

// The palette never keeps the key state while a meeting window exists: it hands it back, so typing
// goes on reaching the meeting window after a tool is clicked.
void KQMarkToolWhiteBoardCtrl::windowDidBecomeKey() {
  if (auto meeting = MeetingWindow()) meeting->makeKeyAndOrderFront();
}

// ---- Tools.

bool KQMarkToolWhiteBoardCtrl::runResetWBGraphicsBlock() {
  // The result tells the caller whether a block was installed to run.
  if (!resetWBGraphicsBlock) return false;
  resetWBGraphicsBlock();
  return true;
}

void KQMarkToolWhiteBoardCtrl::RunReset() {
  // A copy: the block may install another.
  auto block = resetWBGraphicsBlock;
  if (block) block();
}

// Moves the "_hot" image from the old button to the new one, and m_currentTag must change last
// because the old button is found through it. From pen to shape with m_rectType 6, the pen returns
// to wb_tool_pencil and the shape shows wb_tool_rounded_hot.
void KQMarkToolWhiteBoardCtrl::Highlight(long tag) {
  if (tag == m_currentTag) return;
  SetButtonImage(m_currentTag, imageViewTag(m_currentTag));
  const std::string normal = imageViewTag(tag);
  SetButtonImage(tag, normal.empty() ? "" : normal + "_hot");
  m_currentTag = tag;
}

void KQMarkToolWhiteBoardCtrl::ChooseSingleTool(long tag, int64_t code) {
  Highlight(tag);
  // Set before RunReset, so a block that reads the tool gets the new one.
  m_objectType = code;
  RunReset();
}

void KQMarkToolWhiteBoardCtrl::ChooseGroupTool(long tag) {
  // A press on the group that is already current skips this and just opens its pop-over again. On
  // a change of group the tool becomes the group's stored variant, so an arrow picked earlier
  // (m_lineType 2) comes back as object type 2.
  if (tag != m_currentTag) {
    Highlight(tag);
    if (tag == kPen) m_objectType = m_penType == 3 ? 3 : 4;
    else if (tag == kLine) m_objectType = m_lineType == 1 ? 1 : 2;
    else m_objectType = m_rectType == 5 ? 5 : m_rectType == 6 ? 6 : 7;
  }
  MakePopovers();
  if (tag == kPen) ShowPopover(penPopover, penPopVC, tag);
  else if (tag == kLine) ShowPopover(linetypePopover, linetypePopVC, tag);
  else ShowPopover(rectTypePopover, rectTypePopVC, tag);
}

void KQMarkToolWhiteBoardCtrl::ShowPopover(std::shared_ptr<NSPopover>& popover,
                                           const std::shared_ptr<NSViewController>& content, long tag) {
  // popover is a reference to the caller's member, so the pop-over made on the first press is kept
  // and reused. It is transient, so a click elsewhere closes it.
  if (!popover) {
    popover = NSPopover::make();
    popover->setAppearance(NSAppearanceNameAqua);
    popover->setContentViewController(content);
    popover->setBehavior(NSPopoverBehavior::kTransient);
  }
  auto sender = button(tag);
  if (!sender) return;
  // The button's right edge is the anchor, which puts the pop-over beside the palette instead of
  // over its tools.
  popover->showRelativeToRect(sender->bounds(), sender, NSRectEdge::kMaxX);
}

// Makes whichever content controllers are missing and wires their callbacks; repeated calls do
// nothing more. The callbacks hold the palette weakly because it owns these controllers, and a
// strong capture would form a cycle.
void KQMarkToolWhiteBoardCtrl::MakePopovers() {
  std::weak_ptr<KQMarkToolWhiteBoardCtrl> weak = std::static_pointer_cast<KQMarkToolWhiteBoardCtrl>(shared_from_this());
  // A variant picked: stored, its pop-over closed, the tool set, the page told.
  auto variant = [weak](void (KQMarkToolWhiteBoardCtrl::*store)(int64_t), std::shared_ptr<NSPopover> KQMarkToolWhiteBoardCtrl::*popover) {
    return [weak, store, popover](long code) {
      auto self = weak.lock();
      if (!self) return;
      ((*self).*store)(code);
      if (auto shown = (*self).*popover) shown->close();
      self->m_objectType = code;
      self->RunReset();
    };
  };
  if (!penPopVC) {
    penPopVC = std::make_shared<KQPenPopVC>();
    penPopVC->returnObjectType = variant(&KQMarkToolWhiteBoardCtrl::setPenType, &KQMarkToolWhiteBoardCtrl::penPopover);
  }
  if (!linetypePopVC) {
    linetypePopVC = std::make_shared<KQLineTypePopVC>();
    linetypePopVC->returnObjectType = variant(&KQMarkToolWhiteBoardCtrl::setLineType, &KQMarkToolWhiteBoardCtrl::linetypePopover);
  }
  if (!rectTypePopVC) {
    rectTypePopVC = std::make_shared<KQRectTypePopVC>();
    rectTypePopVC->returnObjectType = variant(&KQMarkToolWhiteBoardCtrl::setRectType, &KQMarkToolWhiteBoardCtrl::rectTypePopover);
  }
  if (!lineStylePopVC) {
    lineStylePopVC = std::make_shared<KQLineStylePopVC>();
    // Width, style and fill mode share one pop-over: each pick stores its value in the given
    // field, closes lineStylePopover and runs the block.
    auto setting = [weak](int64_t KQMarkToolWhiteBoardCtrl::*field) {
      return [weak, field](long value) {
        auto self = weak.lock();
        if (!self) return;
        (*self).*field = value;
        if (self->lineStylePopover) self->lineStylePopover->close();
        self->RunReset();
      };
    };
    lineStylePopVC->returnLineWidth = setting(&KQMarkToolWhiteBoardCtrl::m_lineWidth);
    lineStylePopVC->returnLineStyle = setting(&KQMarkToolWhiteBoardCtrl::m_lineStyle);
    lineStylePopVC->returnFillMode = setting(&KQMarkToolWhiteBoardCtrl::m_fillMode);
  }
  if (!colorPopVC) {
    colorPopVC = std::make_shared<KQColorPopVC>();
    // Unlike the line settings, a colour pick leaves the pop-over open, so stroke and fill can be
    // set in one visit; closePopover ends it and runs the block once more.
    auto colour = [weak](NSColorRef KQMarkToolWhiteBoardCtrl::*field) {
      return [weak, field](const NSColorRef& chosen) {
        auto self = weak.lock();
        if (!self) return;
        (*self).*field = chosen;
        self->RunReset();
      };
    };
    colorPopVC->returnStrokeColor = colour(&KQMarkToolWhiteBoardCtrl::m_strokeColor);
    colorPopVC->returnFillColor = colour(&KQMarkToolWhiteBoardCtrl::m_fillColor);
    colorPopVC->closePopover = [weak] {
      auto self = weak.lock();
      if (!self) return;
      if (self->colorPopover) self->colorPopover->close();
      self->RunReset();
    };
  }
}

void KQMarkToolWhiteBoardCtrl::SetGroupVariant(long tag, int64_t variant) {
  // A reference, so the assignment below changes the member itself. Any tag other than kPen and
  // kLine lands on m_rectType.
  int64_t& stored = tag == kPen ? m_penType : tag == kLine ? m_lineType : m_rectType;
  stored = variant;
  const std::string normal = imageViewTag(tag);
  // An unknown variant is stored, but the button keeps its former image and tool tip.
  if (normal.empty()) return;
  // The highlighted image is right here because a pick comes from the pop-over of a button that
  // ChooseGroupTool has already made current.
  SetButtonImage(tag, normal + "_hot");
  if (auto b = button(tag)) b->setToolTip(Localised(ToolTipKey(tag)));
}

void KQMarkToolWhiteBoardCtrl::setPenType(int64_t type) { SetGroupVariant(kPen, type); }
void KQMarkToolWhiteBoardCtrl::setLineType(int64_t type) { SetGroupVariant(kLine, type); }
void KQMarkToolWhiteBoardCtrl::setRectType(int64_t type) { SetGroupVariant(kShape, type); }

void KQMarkToolWhiteBoardCtrl::pressButton(long tag) {
  switch (tag) {
    case kClose: {
      // Copied first, as in RunReset, so the block may replace itself while it runs. The palette
      // isn't closed here; that is left to the block.
      auto toggle = markToolWindowBlock;
      if (toggle) toggle();
      RunReset();
      break;
    }
    case kSelect: ChooseSingleTool(tag, 15); break;
    case kHand: ChooseSingleTool(tag, 9); break;
    case kEraser: ChooseSingleTool(tag, 14); break;
    case kText: ChooseSingleTool(tag, 8); break;
    case kPen:
    case kLine:
    case kShape: ChooseGroupTool(tag); break;
    // Pictures, line settings, colours and the font act beside the current tool: the highlight
    // stays where it was.
    case kPicture: openDocument(); break;
    case kLineSettings:
      MakePopovers();
      ShowPopover(lineStylePopover, lineStylePopVC, tag);
      break;
    case kColors:
      MakePopovers();
      ShowPopover(colorPopover, colorPopVC, tag);
      break;
    case kFont: openFont(); break;
    case kRotateLeft: m_objectType = 16; break;
    case kRotateRight: m_objectType = 17; break;
    default: break;
  }
}

bool KQMarkToolWhiteBoardCtrl::performAction(const std::string& action, const Id& sender) {
  // Not a button: the font manager sends this action, set in openFont, when the font panel's
  // choice changes.
  if (action == "changeFont:") {
    changeFont(sender);
    return true;
  }
  for (const ButtonSpec& spec : kButtons) {
    if (action != spec.action) continue;
    pressButton(spec.tag);
    return true;
  }
  // Actions that match no button go to the base class, whose answer says whether it handled them.
  return KQWindowController::performAction(action, sender);
}

// ---- Font and text colour.

void KQMarkToolWhiteBoardCtrl::openFont() {
  // The mask decides which pickers the colour panel gets when it is created, so it is set before
  // the font panel can bring that panel up.
  NSColorPanel::setPickerMask(NSColorPanelCrayonModeMask);
  NSColorPanel::setPickerMode(NSColorPanelModeCrayon);
  auto manager = NSFontManager::sharedFontManager();
  // The panel opens on the current font, and later changes are made relative to it.
  manager->setSelectedFont(m_font, false);
  manager->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  manager->setAction("changeFont:");
  manager->orderFrontFontPanel(shared_from_this());
}

void KQMarkToolWhiteBoardCtrl::changeFont(const Id& sender) {
  auto manager = ns_cast<NSFontManager>(sender);
  if (!manager) manager = NSFontManager::sharedFontManager();
  // convertFont applies the panel's change to the font it is given, so m_font carries earlier
  // choices along. A null result leaves the old font in place.
  if (auto converted = manager->convertFont(m_font)) m_font = converted;
  RunReset();
}

void KQMarkToolWhiteBoardCtrl::changeColor(const NSNotification& note) {
  // The font panel's text colour opens the colour panel; other changes are the pens'.
  if (!NSFontPanel::sharedFontPanelExists() || !NSFontPanel::sharedFontPanel()->isVisible()) return;
  auto panel = ns_cast<NSColorPanel>(note.object());
  if (!panel) panel = NSColorPanel::sharedColorPanel();
  if (auto color = panel->color()) m_textColor = color;
}

unsigned long KQMarkToolWhiteBoardCtrl::validModesForFontPanel(NSFontPanel&) {
  // Limits the font panel to face, size, collection and text colour.
  return NSFontPanelModeMaskFace | NSFontPanelModeMaskSize | NSFontPanelModeMaskCollection | NSFontPanelModeMaskTextColorEffect;
}

// ---- Pictures.

void KQMarkToolWhiteBoardCtrl::openDocument() {
  // One picker at a time: a second press while it is up does nothing.
  if (Panel_SelectPic && Panel_SelectPic->isVisible()) return;
  Panel_SelectPic = NSOpenPanel::openPanel();
  Panel_SelectPic->setAllowedFileTypes(KQFileModel::allowedImgTypes());
  Panel_SelectPic->setAllowsOtherFileTypes(false);
  std::weak_ptr<KQMarkToolWhiteBoardCtrl> weak = std::static_pointer_cast<KQMarkToolWhiteBoardCtrl>(shared_from_this());
  // Panel_SelectPic already keeps the panel, and the panel keeps its handler, so capturing it
  // strongly would form a cycle. Cancelling, or either object being gone, leaves everything as it
  // was.
  std::weak_ptr<NSOpenPanel> panel = Panel_SelectPic;
  Panel_SelectPic->beginWithCompletionHandler([weak, panel](long response) {
    auto self = weak.lock();
    auto shown = panel.lock();
    if (!self || !shown || response != NSOpenPanel::kOK) return;
    self->PictureChosen(shown->URL());
  });
}

void KQMarkToolWhiteBoardCtrl::PictureChosen(const std::string& path) {
  namespace fs = std::filesystem;
  m_pictureName = fs::path(path).filename().string();
  std::string uuid = NSUUID::UUID()->UUIDString();
  std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // Each picture gets a folder of its own, named by a fresh lowercase UUID in braces, so two
  // pictures with the same file name don't overwrite each other.
  const fs::path folder = fs::path(GlobalMethods::wbFolderName()) / ("{" + uuid + "}");
  const fs::path copy = folder / m_pictureName;
  std::error_code error;
  const bool made = fs::create_directories(folder, error);
  // The error_code overloads report failure without throwing, and the copy is tried only if the
  // folder step succeeded, so one test below covers both.
  if (!error) fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error);
  if (error) {
    UiLogLine("save local photo failed! %s", error.message().c_str());
    // A folder made for this copy alone goes with it; one that was there stays.
    std::error_code ignored;
    if (made) fs::remove_all(folder, ignored);
    return;
  }
  if (addPictureObjectBlock) {
    if (auto guid = formatMacosUUidString(uuid)) {
      auto block = addPictureObjectBlock;
      // The block gets the path of the copy, not of the chosen file, so moving or deleting the
      // original later does no harm. The GUID is built from the same UUID as the folder name.
      block(copy.string(), *guid);
    }
  }
  RunReset();
}

// Turns a dashed UUID into the comma form that KQDocumentsViewCtrl::kAllZeroGuid has, with the
// last two groups split into bytes. "01234567-89ab-cdef-0123-456789abcdef" gives
// "01234567,89ab,cdef,01,23,45,67,89,ab,cd,ef". Fewer than five groups give nullopt, and groups
// after the fifth are ignored.
std::optional<std::string> KQMarkToolWhiteBoardCtrl::formatMacosUUidString(const std::string& uuid) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dash = uuid.find('-', start);
    parts.push_back(uuid.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (parts.size() < 5) return std::nullopt;
  std::string fourth = parts[3], fifth = parts[4];
  if (fourth.size() >= 2) fourth.insert(2, ",");
  // The offsets step by 3, not 2, because each comma already inserted shifts the rest by one. The
  // size test keeps insert from throwing on a short group.
  for (size_t at : {2, 5, 8, 11, 14})
    if (fifth.size() >= at) fifth.insert(at, ",");
  return parts[0] + "," + parts[1] + "," + parts[2] + "," + fourth + "," + fifth;
}
