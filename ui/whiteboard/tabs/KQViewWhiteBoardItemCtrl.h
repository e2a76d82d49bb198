#pragma once
// The tab of one open whiteboard or document in the meeting's data area. It owns the
// board's page container, a floating toolbar that hides 3 s after the pointer leaves the
// tab's bottom band, the page, zoom and background menus, the name label and the object
// map: for every page its objects in drawing order, indexed by id. Local edits leave
// through the four callbacks; remote ones come in through onDraw/onDelete. The local
// user's page, zoom and colour choices are posted as notifications, the engine's are
// only shown.
// A redraw never waits: draw marks the current page and one main-queue turn later hands
// it to the container once, however many edits came in that turn; before the container
// exists the mark stays and initItemCtrlView draws it. A turn that only added new objects
// on top hands over just those, so the page view draws only them. int_UserData is the
// board id.
// Main thread only; `lock` guards the object map.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSTextField.h"
#include "ui/dataarea/base/KQDataAreaToolBarDelegate.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/tabs/WBPageObjects.h"

class KQColorMenuWindowController;
class KQDataAreaToolBar;
class KQDataAreaToolBarHost;
class KQImageStateButton;
class KQLoading;
class KQScaleMenuWindowController;
class KQSwitchShareWindowController;
class NSWindowController;
class WBPageContainerView;

// The zoom menu: the same tags in popBtn_Scale and in the zoom menu window.
struct WBScaleFactor {
  long tag;
  const char* key;
  double value;  // given to the container; 7 fits the width, 8 the whole page
  int32_t zoom;  // posted as nZoom
};
inline constexpr std::array<WBScaleFactor, 9> kWBScaleFactors{{{0, "whiteBoardView_ScaleMenu_400", 4.0, 400},
                                                                {1, "whiteBoardView_ScaleMenu_200", 2.0, 200},
                                                                {2, "whiteBoardView_ScaleMenu_150", 1.5, 150},
                                                                {3, "whiteBoardView_ScaleMenu_100", 1.0, 100},
                                                                {4, "whiteBoardView_ScaleMenu_75", 0.75, 75},
                                                                {5, "whiteBoardView_ScaleMenu_50", 0.5, 50},
                                                                {6, "whiteBoardView_ScaleMenu_25", 0.25, 25},
                                                                {7, "whiteBoardView_ScaleMenu_AutoWidth", 7.0, -1},
                                                                {8, "whiteBoardView_ScaleMenu_AutoSize", 8.0, -2}}};

// The six page colours, by colour index (the engine's and the colour menu's ids 0..5);
// the background pop-up's tag is the index + 1.
struct WBBackgroundColor {
  long tag;
  uint8_t red, green, blue;
};
inline constexpr std::array<WBBackgroundColor, 6> kWBBackgroundColors{
    {{1, 255, 255, 255}, {2, 230, 250, 235}, {3, 250, 250, 235}, {4, 225, 243, 250}, {5, 250, 235, 250}, {6, 0, 0, 0}}};
// The colour of an index 0..5, made once for the process; nil outside the table.
NSColorRef WBBackgroundColorAt(long index);
// The index of a colour of the table; -1 for any other.
long WBBackgroundColorIndex(const NSColorRef& color);

class KQViewWhiteBoardItemCtrl : public KQViewMeetingDataItemCtrl, public KQDataAreaToolBarDelegate {
 public:
  using ObjectBlock = std::function<void(uint32_t wbId, uint32_t page, const std::shared_ptr<WBGraphicsObj>& obj)>;
  using DeleteBlock = std::function<void(uint32_t wbId, uint32_t page, uint32_t objId)>;
  using ScrollBlock = std::function<void(uint32_t wbId, double x, double y)>;
  static constexpr const char* kNullGuid = "00000000,0000,0000,00,00,00,00,00,00,00,00";
  static constexpr const char* kNibName = "KQViewWhiteBoard";
  static constexpr NSSize kToolBarSize{420, 40};
  static constexpr double kToolBarBottomGap = 20;

  // The view loaded at once, then setFileID.
  static std::shared_ptr<KQViewWhiteBoardItemCtrl> initWithFileId(uint32_t fileId);
  KQViewWhiteBoardItemCtrl() { itemType = kItemTypeWhiteBoard; }
  ~KQViewWhiteBoardItemCtrl() override;

  void initData() override;
  void setItemWithWBID(uint32_t wbId, NSSize pageSize, int32_t totalPage, int32_t page, int32_t zoom,
                       const std::string& message, int32_t progress, const NSColorRef& color, NSPoint indicator);
  // The null GUID text gives the whiteboard tools, any other the document tools.
  void setFileGuid(const std::string& guid);
  void setFileID(uint32_t fileId);
  void initItemCtrlView();
  void startLoading();
  void stopLoading();

  // Board state from the engine.
  virtual void SetCurPage(int32_t page);
  bool setScale(double value);
  bool setBackGroundColor(const NSColorRef& color);
  bool setIndicator(NSPoint point);
  bool RotateWithAngle(int32_t angle);
  void SetScrollPosition(uint64_t wbId, double x, double y);
  void onDraw(const std::shared_ptr<WBGraphicsObj>& obj, int32_t page);
  void onDelete(uint32_t objId, int32_t page);
  std::shared_ptr<WBPictureGraphics> pictureGraphicsWithFilePath(const std::string& path, const std::string& guid);
  void changeToolBarPageAuthority(bool allowed);
  void pageButtonEnableByAuthority(bool allowed);
  // Marks the page (-1: the current one) for one redraw at the end of this turn; another
  // page than the current one draws nothing.
  void draw(int32_t page);

  // From the data area and the meeting window.
  void viewDidResize() override;
  // An empty stub.
  virtual void resetWBTopLeft() {}
  void onItemClosed() override;
  void languageChanged() override;

  // The floating toolbar's presses.
  void stopShareBtnAction() override;
  void switchBtnAction() override;
  void markBtnAction(bool selected) override;
  void colorMenuBtnAction(double x) override;
  void windowScaleBtnAction(double x) override;
  void fixedBtnAction(bool fixed) override;
  void previousBtnAction() override;
  void nextBtnAction() override;
  void didChangePage(long page) override;

  // The nib's actions.
  void clickMarkButton();
  void clickSaveButton();
  void whenScaleMenuChanged(const NSMenuItemRef& item);
  void whenBackGroundColorMenuChanged(const NSMenuItemRef& item);
  void whenPageMenuChanged(const NSMenuItemRef& item);
  void onGoForward();
  void onGoBackward();
  bool performAction(const std::string& action, const Id& sender) override;

  void initPopBtnMenu();
  void initPageButton();
  void resetNameFrame();
  void changeMarkBtnState();
  void addTrackingArea();

  // The menu windows and the share switcher, made on first use.
  std::shared_ptr<KQColorMenuWindowController> colorMenuWindowController();
  std::shared_ptr<KQScaleMenuWindowController> scaleMenuWindowController();
  std::shared_ptr<KQSwitchShareWindowController> switchShareWindowController();
  bool hasMenuWindows() const { return m_colorMenu || m_scaleMenu; }

  // A copy of a page's objects in drawing order; empty when the map has none for it.
  std::vector<std::shared_ptr<WBGraphicsObj>> pageObjects(int32_t page) const;
  bool hasPage(int32_t page) const;
  // Pages handed to the container so far.
  uint64_t redrawCount() const { return m_redrawCount; }
  const std::shared_ptr<KQDataAreaToolBarHost>& toolBarHost() const { return m_toolBarHost; }

  // Fields, in the order of the board's record.
  std::unique_ptr<std::mutex> lock;
  int32_t nID = 0;
  NSSize cgPageSize{};
  bool fileConverting = false;
  bool isFixed = false;
  int32_t rightsIndex = 0;
  int32_t nCurPage = 1;
  int32_t nPageCount = 1;
  int32_t nZoom = 100;
  std::shared_ptr<NSTextField> leftTipsLab, rightTipsLab, progressLab;
  std::shared_ptr<NSView> loadingView;
  std::shared_ptr<KQLoading> loading;
  std::string whiteBoardName;
  std::shared_ptr<NSButton> Btn_Mark, Btn_Save;
  std::shared_ptr<NSPopUpButton> popBtn_Page, popBtn_Scale, popBtn_BackgroundColor;
  std::shared_ptr<NSView> view_BottomArea;
  std::string fileTipsString;
  ObjectBlock addObjectBlock, modifyObjectBlock;
  DeleteBlock delObjectBlock;
  ScrollBlock setScrollBlock;
  std::function<void()> markToolWindowBlock;
  std::map<int32_t, WBPageObjects> WBGraphicObjsMap;
  uint64_t int_BackgroundColor = 1;
  std::shared_ptr<WBPageContainerView> containerView;
  std::shared_ptr<NSView> nameView;
  std::shared_ptr<NSTextField> nameTextField;
  std::shared_ptr<KQImageStateButton> forwardPageBtn, backwarkPageBtn;
  std::shared_ptr<KQDataAreaToolBar> toolbarView;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // The view built in code: the bottom area over the whole tab, the nib's row of
  // controls (hidden: the floating toolbar shows these choices) and the loading overlay.
  void BuildControls();
  void InstallContainerBlocks();
  void FlushDraw();
  // Marks the page for the turn's redraw: appended, the object on top of the page's, or
  // (nil) the whole page.
  void MarkDraw(int32_t page, const std::shared_ptr<WBGraphicsObj>& appended);
  // The common step of every page turn.
  void ShowPage(int32_t page);
  // Turns to the page and posts it.
  void TurnPageTo(int32_t page);
  void ApplyLocalScale(long tag);
  void ApplyLocalColor(long index);
  void PostUserChoice(const char* notification, const char* key, long value);
  // The menu window's origin over the toolbar button at x, shifted by dx.
  void ShowMenuWindow(const std::shared_ptr<NSWindowController>& menu, double x, double dx);
  void CloseMenuWindows();

  std::shared_ptr<KQDataAreaToolBarHost> m_toolBarHost;
  std::shared_ptr<KQColorMenuWindowController> m_colorMenu;
  std::shared_ptr<KQScaleMenuWindowController> m_scaleMenu;
  Id m_markObserver;
  bool m_drawPending = false;
  bool m_drawWhole = false;
  std::vector<std::shared_ptr<WBGraphicsObj>> m_drawAppended;
  bool m_drawScheduled = false;
  uint64_t m_redrawCount = 0;
};
