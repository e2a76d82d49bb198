#include "ui/dataarea/KQViewVNCCtrl.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSVideoView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr double kVncWidth = 800, kVncHeight = 600, kVncTopHeight = 32;
constexpr double kPanelSide = 310, kPictureHeight = 172, kCaptionHeight = 20, kButtonGap = 44;

struct VncScaleItem {
  long tag;
  const char* key;
};
constexpr VncScaleItem kVncScaleItems[] = {{200, "vncView_ScaleMenu_200"}, {150, "vncView_ScaleMenu_150"},
                                     {100, "vncView_ScaleMenu_100"}, {75, "vncView_ScaleMenu_75"},
                                     {50, "vncView_ScaleMenu_50"},   {25, "vncView_ScaleMenu_25"},
                                     {1, "vncView_ScaleMenu_Auto"}};

std::string VncText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

bool IsZeroSize(NSSize size) { return size.width == 0 && size.height == 0; }

// A whole non-negative number of points.
double WholePoints(double value) { return value > 0 ? std::floor(value) : 0; }

}  // namespace

std::shared_ptr<VncHostConfigObj> KQViewVNCCtrl::hostConfig() {
  auto config = std::make_shared<VncHostConfigObj>();
  const bool remote = NSUserDefaults::standardUserDefaults().boolForKey(kAllowRemoteControlKey);
  config->bAcceptKeyboardEvent = remote;
  config->bAcceptPointerEvent = remote;
  config->bAcceptClipboard = remote;
  config->bUseCaptureBlt = true;
  config->bUseCopyRect = true;
  config->bPollConsoleWindows = true;
  config->bSupportsLocalCursor = true;
  config->bSupportsDesktopResize = true;
  return config;
}

void KQViewVNCCtrl::initData() {
  itemType = kItemTypeDesktopShare;
  int_Scale = kScaleAuto;
  int_VncHostUserID = 0;
  m_viewAdaptor = std::make_shared<VncViewMPAdaptor>();
  vncHostAdaptor = std::make_shared<VncHostAdaptor>();
  obj_VncCfg = nullptr;
}

// The nib: the top strip with the scale pop-up over the bottom area, which holds the
// scroll view of the viewer's surface.
void KQViewVNCCtrl::loadView() {
  auto root = NSView::make(NSMakeRect(0, 0, kVncWidth, kVncHeight));
  view_TopArea = NSView::make(NSMakeRect(0, kVncHeight - kVncTopHeight, kVncWidth, kVncTopHeight));
  view_TopArea->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  popBtn_Scale = NSPopUpButton::make(NSMakeRect(kVncWidth - 110, 4, 100, 24));
  popBtn_Scale->setAutoresizingMask(NSViewMinXMargin);
  popBtn_Scale->setMenu(NSMenu::make());
  popBtn_Scale->setEnabled(false);
  view_TopArea->addSubview(popBtn_Scale);
  view_BottomArea = NSView::make(NSMakeRect(0, 0, kVncWidth, kVncHeight - kVncTopHeight));
  view_BottomArea->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  scrollView_VNC = NSScrollView::make(view_BottomArea->bounds());
  scrollView_VNC->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  scrollView_VNC->setAutomaticallyAdjustsContentInsets(false);
  view_BottomArea->addSubview(scrollView_VNC);
  // The viewer's picture goes to the native window of this view (live; none headless).
  view_VNC = NSVideoView::make();
  shareScreenLab = NSTextField::make();
  root->addSubview(view_BottomArea);
  root->addSubview(view_TopArea);
  setView(root);
}

void KQViewVNCCtrl::viewDidLoad() {
  KQViewMeetingDataItemCtrl::viewDidLoad();
  initScaleMenu();
  initVNCData();
  const NSRect area = view_BottomArea->frame();
  vncHostImage = NSImageView::make(NSMakeRect(0, 0, area.size.width, area.size.height));
  vncHostImage->setImage(NSImage::imageNamed("share_screen_default"));
  shareScreenLab->setStringValue(VncText("mainmenu_MenuItem_SharingImg"));
  shareScreenLab->setAlignment(NSTextAlignment::kCenter);
  shareScreenLab->setEditable(false);
  shareScreenLab->setBordered(false);
  shareScreenLab->setBezeled(false);
  shareScreenLab->setDrawsBackground(false);
  showDesktopBtn = KQXImageButton::make("ShowDesktop", "shareScreen_view");
  showDesktopBtn->setImageNameWithPress("shareScreen_view_press", "shareScreen_view_hot");
  showDesktopBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  showDesktopBtn->setAction("showDesktopBtnAction");
  showDesktopBtn->setFont(NSFont::boldSystemFontOfSize(12));
  showDesktopBtn->setTextCenterXOffset(10);
  showDesktopBtn->setTextWidth(100);

  badge.build(view_BottomArea);

  auto self = std::static_pointer_cast<KQViewVNCCtrl>(shared_from_this());
  toolBarHost = KQDataAreaToolBarHost::make(self, view(), {KQDataAreaToolBar::kTypeDesktopShare, {410, 40}, 20});
  toolBarHost->switchShareWindow()->languageChanged();
}

void KQViewVNCCtrl::initScaleMenu() {
  menu_Scale = popBtn_Scale->menu();
  auto target = std::static_pointer_cast<NSResponder>(shared_from_this());
  long index = 0;
  for (const VncScaleItem& scale : kVncScaleItems) {
    auto item = NSMenuItem::make(VncText(scale.key), "whenMenuChange:");
    item->setTag(scale.tag);
    item->setTarget(target);
    menu_Scale->insertItem(item, index++);
  }
  popBtn_Scale->selectItemWithTag(int_Scale);
}

void KQViewVNCCtrl::initVNCData() {
  const NSRect visible = scrollView_VNC->contentView()->documentVisibleRect();
  view_VNC->setFrame(NSMakeRect(0, 0, visible.size.width, visible.size.height));
  scrollView_VNC->setDocumentView(view_VNC);
  scrollView_VNC->setHasHorizontalScroller(false);
  scrollView_VNC->setHasVerticalScroller(false);
}

bool KQViewVNCCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "showDesktopBtnAction") {
    showDesktopBtnAction();
    return true;
  }
  if (action == "whenMenuChange:") {
    if (auto item = std::dynamic_pointer_cast<NSMenuItem>(sender)) whenMenuChange(item);
    return true;
  }
  return KQViewMeetingDataItemCtrl::performAction(action, sender);
}

// Host role -------------------------------------------------------------------------------

void KQViewVNCCtrl::UserVNCState(uint64_t userId, uint8_t state) {
  if (state != 2) {
    stopVncHost();
    return;
  }
  int_VncHostUserID = userId;
  startVncHost();
  resetNameLabelFrame();
}

void KQViewVNCCtrl::startVncHost() {
  view();
  popBtn_Scale->setEnabled(false);
  vncHostCfgObj = hostConfig();
  vncHostAdaptor->startVncHost(vncHostCfgObj.get());
  vncHostAdaptor->setConfig(vncHostCfgObj.get());
  shareScreenLab->removeFromSuperview();
  // No picture in the host role: the surface's native window stays unmapped.
  view_VNC->setHidden(true);
  scrollView_VNC->setWantsLayer(true);
  scrollView_VNC->layer().backgroundColor = NSColor::whiteColor();

  if (!cencterView) cencterView = NSView::make();
  const NSRect area = view_BottomArea->bounds();
  cencterView->setFrame(NSMakeRect(std::floor((area.size.width - kPanelSide) / 2),
                                   std::floor((area.size.height - kPanelSide) / 2), kPanelSide, kPanelSide));
  cencterView->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMinYMargin | NSViewMaxYMargin);
  view_BottomArea->addSubview(cencterView, NSWindowOrderingMode::kBelow, badge.nameView.get());
  // Top down in the panel (origin at its bottom left).
  const double pictureBottom = kPanelSide - kPictureHeight;
  vncHostImage->setFrame(NSMakeRect(0, pictureBottom, kPanelSide, kPictureHeight));
  cencterView->addSubview(vncHostImage);
  const double captionBottom = pictureBottom - kCaptionHeight;
  shareScreenLab->setFrame(NSMakeRect(0, captionBottom, kPanelSide, kCaptionHeight));
  cencterView->addSubview(shareScreenLab);
  showDesktopBtn->setFrame(NSMakeRect((kPanelSide - 112) / 2, captionBottom - kButtonGap - 30, 112, 30));
  cencterView->addSubview(showDesktopBtn);
}

void KQViewVNCCtrl::stopVncHost() {
  if (vncHostImage) vncHostImage->removeFromSuperview();
  if (scrollView_VNC) {
    scrollView_VNC->setWantsLayer(true);
    scrollView_VNC->layer().backgroundColor = NSColor::colorWithDeviceRed(58 / 255.0, 110 / 255.0, 165 / 255.0, 1.0);
  }
  vncHostAdaptor->stopVncHost();
  vncHostCfgObj = nullptr;
}

void KQViewVNCCtrl::showDesktopBtnAction() {
  if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->shareScreenShowDesktop();
}

// Viewer role -----------------------------------------------------------------------------

void KQViewVNCCtrl::OnUserVNCState(uint64_t userId, uint8_t state) {
  if (state == 2) {
    int_VncHostUserID = userId;
    startVncView();
    resetNameLabelFrame();
  } else if (state == 0 && userId == int_VncHostUserID) {
    stopVncView();
  }
}

void KQViewVNCCtrl::onItemClosed() {
  if (int_VncHostUserID != 0) stopVncView();
}

void KQViewVNCCtrl::restartVncView() {
  if (int_VncHostUserID == 0 || vncHostCfgObj) return;
  m_viewAdaptor->stopView();
  startVncView();
}

void KQViewVNCCtrl::startVncView() {
  view();
  popBtn_Scale->setEnabled(false);
  ++m_viewerStarts;
  size_RealAppShare = NSSize{0, 0};
  obj_VncCfg = std::make_shared<VNCViewConfigObj>();
  obj_VncCfg->rcView = view_VNC->bounds();
  view_VNC->setHidden(false);
  view_VNC->setWantsLayer(true);
  obj_VncCfg->hWndParent = view_VNC;
  // A tab not drawn yet has no native window: the viewer gets it once the window is made.
  if (auto native = std::dynamic_pointer_cast<NSVideoView>(view_VNC)) {
    std::weak_ptr<KQViewVNCCtrl> weak = std::static_pointer_cast<KQViewVNCCtrl>(shared_from_this());
    native->setNativeWindowHandler([weak](uintptr_t) {
      auto self = weak.lock();
      if (self && self->obj_VncCfg) self->m_viewAdaptor->setConfig(self->obj_VncCfg.get());
    });
  }
  if (m_stopsOut > 0) {
    m_startWaiting = true;
    return;
  }
  StartViewer();
}

void KQViewVNCCtrl::StartViewer() {
  m_startWaiting = false;
  auto self = std::static_pointer_cast<KQViewVNCCtrl>(shared_from_this());
  m_viewAdaptor->startView(int_VncHostUserID, obj_VncCfg.get(), std::weak_ptr<VNCViewDelegate>(self));
}

void KQViewVNCCtrl::stopVncView() {
  popBtn_Scale->setEnabled(false);
  const uint64_t stoppedStart = m_viewerStarts;
  ++m_stopsOut;
  m_startWaiting = false;
  std::weak_ptr<KQViewVNCCtrl> weak = std::static_pointer_cast<KQViewVNCCtrl>(shared_from_this());
  std::shared_ptr<VncViewMPAdaptor> adaptor = m_viewAdaptor;
  dispatchGlobalAsync([weak, adaptor, stoppedStart] {
    adaptor->stopView();
    dispatchMainAsync([weak, stoppedStart] {
      auto self = weak.lock();
      if (!self) return;
      --self->m_stopsOut;
      if (self->m_viewerStarts == stoppedStart) {
        self->int_VncHostUserID = 0;
        self->size_RealAppShare = NSSize{0, 0};
        self->obj_VncCfg = nullptr;
      } else if (self->m_startWaiting && self->m_stopsOut == 0) {
        self->StartViewer();
      }
    });
  });
}

void KQViewVNCCtrl::onVNCCallBack(NSSize size) {
  if (!popBtn_Scale) return;
  const bool same = size.width == size_RealAppShare.width && size.height == size_RealAppShare.height;
  if ((IsZeroSize(size) || same) && popBtn_Scale->isEnabled()) return;
  popBtn_Scale->setEnabled(true);
  size_RealAppShare = size;
  if (obj_VncCfg) m_viewAdaptor->getConfig(obj_VncCfg.get());
  ResizeVNCView(false);
}

void KQViewVNCCtrl::ResizeVNCView(bool useSelectedItem) {
  if (!popBtn_Scale || !popBtn_Scale->isEnabled()) return;
  long tag = int_Scale;
  if (useSelectedItem)
    if (auto selected = popBtn_Scale->selectedItem()) tag = selected->tag();
  NSSize size;
  const float factor = static_cast<float>(tag) / 100.0f;
  if (tag == kScaleAuto || !(factor > 0)) {
    size = scrollView_VNC->contentView()->documentVisibleRect().size;
  } else {
    size = NSSize{factor * size_RealAppShare.width, factor * size_RealAppShare.height};
  }
  view_VNC->setFrame(NSMakeRect(0, 0, size.width, size.height));
  autoSetViewOrigin();
  if (!obj_VncCfg) return;
  obj_VncCfg->rcView = view_VNC->bounds();
  m_viewAdaptor->setConfig(obj_VncCfg.get());
}

void KQViewVNCCtrl::autoSetViewOrigin() {
  const NSSize viewSize = view_VNC->bounds().size, scrollSize = scrollView_VNC->bounds().size;
  const double viewWidth = WholePoints(viewSize.width), viewHeight = WholePoints(viewSize.height);
  const double scrollWidth = WholePoints(scrollSize.width), scrollHeight = WholePoints(scrollSize.height);
  const double left = scrollWidth >= viewWidth ? std::floor((scrollWidth - viewWidth) / 2) : 0;
  const double bottom = scrollHeight >= viewHeight ? std::floor((scrollHeight - viewHeight) / 2) : 0;
  scrollView_VNC->setContentInsets(NSEdgeInsets{0, left, bottom, 0});
  scrollView_VNC->setHasHorizontalScroller(scrollWidth < viewWidth);
  scrollView_VNC->setHasVerticalScroller(scrollHeight < viewHeight);
}

void KQViewVNCCtrl::whenMenuChange(const NSMenuItemRef& item) {
  if (!item) return;
  if (!IsZeroSize(size_RealAppShare)) ResizeVNCView(int_Scale != item->tag());
  int_Scale = item->tag();
}

void KQViewVNCCtrl::viewDidResize() {
  if (popBtn_Scale && popBtn_Scale->isEnabled()) ResizeVNCView(false);
  if (toolBarHost) toolBarHost->updateTrackingAreas();
}

void KQViewVNCCtrl::languageChanged() {
  if (menu_Scale)
    for (const VncScaleItem& scale : kVncScaleItems)
      if (auto item = menu_Scale->itemWithTag(scale.tag)) item->setTitle(VncText(scale.key));
  if (shareScreenLab) shareScreenLab->setStringValue(VncText("mainmenu_MenuItem_SharingImg"));
  if (toolBarHost) toolBarHost->switchShareWindow()->languageChanged();
}

void KQViewVNCCtrl::resetNameLabelFrame() { badge.place(int_VncHostUserID, "meetingDataArea_TabBarItem_AppShare"); }
