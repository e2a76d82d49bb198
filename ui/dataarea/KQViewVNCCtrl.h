#pragma once
// The desktop-share tab. Host role (the local user shares): it runs the host adaptor with
// a fixed configuration and shows a placeholder panel with a show-desktop button. Viewer
// role (another participant shares): it runs the viewer adaptor into its own surface and
// offers a scale pop-up, enabled once the viewer reported the desktop's size. Both roles
// show a name badge and the floating toolbar of type 2 (through its toolbar host).
//
// The host takes remote keyboard, pointer and clipboard only while the client setting
// kAllowRemoteControlKey is on (off by default): a share is never open to remote input
// without the user's consent.
//
// Threads: main thread only. The viewer stop runs the adaptor's stopView on the global
// pool, then clears the viewer fields back on the main queue, and only when no start came
// in between; a start made while a stop is still out waits for that stop to end before it
// starts the viewer, so a late stop never stops or undoes a newer viewer. The adaptors
// are made in initData and kept for the tab's life; vncViewMPAdaptor may be read from any
// thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTextField.h"
#include "ui/bridges/adaptors/VNCViewDelegate.h"
#include "ui/bridges/adaptors/VncHostAdaptor.h"
#include "ui/bridges/adaptors/VncHostConfigObj.h"
#include "ui/bridges/adaptors/VncViewMPAdaptor.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/dataarea/ShareNameBadge.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/foundation/models/VNCViewConfigObj.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQViewVNCCtrl : public KQViewMeetingDataItemCtrl, public VncShareItem, public VNCViewDelegate {
 public:
  static constexpr const char* kNibName = "KQViewVNC";
  // The client setting that lets a share take remote keyboard, pointer and clipboard.
  static constexpr const char* kAllowRemoteControlKey = "allowRemoteControlOfSharedDesktop";
  static constexpr long kScaleAuto = 1;

  void initData() override;
  // Host role, for the local user: 2 starts hosting, anything else stops it.
  virtual void UserVNCState(uint64_t userId, uint8_t state);
  // Viewer role: 2 views that user, 0 for the shown user stops; anything else is ignored.
  virtual void OnUserVNCState(uint64_t userId, uint8_t state);
  virtual uint64_t getVNCHostUserID() const { return int_VncHostUserID; }
  void onItemClosed() override;
  // The viewer reset: stops the viewer and starts it again for the shown user.
  void restartVncView();
  void viewDidResize() override;
  void languageChanged() override;
  // VNCViewDelegate: the shared desktop's size.
  void onVNCCallBack(NSSize size) override;
  // VncShareItem.
  VncViewMPAdaptor* vncViewMPAdaptor() const override { return m_viewAdaptor.get(); }

  void showDesktopBtnAction();
  void whenMenuChange(const NSMenuItemRef& item);
  // True while a viewer stop still runs on the pool.
  bool isStoppingViewer() const { return m_stopsOut > 0; }
  bool performAction(const std::string& action, const Id& sender) override;

  // The host configuration the tab starts sharing with.
  static std::shared_ptr<VncHostConfigObj> hostConfig();

  std::shared_ptr<NSView> view_TopArea, view_BottomArea, view_VNC;
  std::shared_ptr<NSPopUpButton> popBtn_Scale;
  std::shared_ptr<NSScrollView> scrollView_VNC;
  std::shared_ptr<NSTextField> shareScreenLab;
  std::shared_ptr<NSMenu> menu_Scale;
  std::shared_ptr<VncHostAdaptor> vncHostAdaptor;
  std::shared_ptr<VNCViewConfigObj> obj_VncCfg;
  std::shared_ptr<VncHostConfigObj> vncHostCfgObj;
  long int_Scale = kScaleAuto;
  uint64_t int_VncHostUserID = 0;
  std::shared_ptr<NSImageView> vncHostImage;
  std::shared_ptr<KQXImageButton> showDesktopBtn;
  std::shared_ptr<NSView> cencterView;
  ShareNameBadge badge;
  std::shared_ptr<KQDataAreaToolBarHost> toolBarHost;
  NSSize size_RealAppShare{0, 0};

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void startVncHost();
  void stopVncHost();
  void startVncView();
  void stopVncView();
  // Starts the viewer the fields describe; main thread, no stop out.
  void StartViewer();
  void ResizeVNCView(bool useSelectedItem);
  void autoSetViewOrigin();
  void initScaleMenu();
  void initVNCData();
  void resetNameLabelFrame();

  std::shared_ptr<VncViewMPAdaptor> m_viewAdaptor;
  // Main thread: viewer starts so far (a stop clears only its own), stops still out on the
  // pool, and whether a start waits for them.
  uint64_t m_viewerStarts = 0;
  int m_stopsOut = 0;
  bool m_startWaiting = false;
};
