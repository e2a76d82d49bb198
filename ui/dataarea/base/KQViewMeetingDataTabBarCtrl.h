#pragma once
// The data area's tab bar: the strip of tabs with its two arrows, the full-screen pair
// and the meeting's name, details button and clock. The data area (its delegate_Tabbar)
// adds, selects and removes tabs through it; the meeting window reads the strip as the
// tab area of its window state and the video area reads the clock.
// The clock is the whole seconds since the view loaded, read from the run loop's
// monotonic clock, so a main thread held up loses no second; its timer goes with the
// controller. The timer and the permission observer hold the controller weakly.
// Make it through make(); main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/base/KQWidgetButtonArrayBar.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/services/DataAreaServices.h"

// What the tab bar tells the data area.
class KQViewMeetingDataTabbarDelegate {
 public:
  virtual ~KQViewMeetingDataTabbarDelegate() = default;
  // state 0: the tab is no longer selected; 1: it is now.
  virtual void onTabBarItemDidChanged(int64_t itemId, int32_t state) = 0;
  virtual bool onTabBarItemWillClosed(const std::shared_ptr<KQTabBarItemButton>& tab) = 0;
  // Declared for the data area; this tab bar never sends them.
  virtual void onTabBarItemWillChanged(int64_t /*itemId*/, int32_t /*state*/) {}
  virtual void onTabBarItemDidClosed(int64_t /*itemId*/) {}
};

class KQViewMeetingDataTabBarCtrl final : public KQViewController,
                                          public KQWidghtButtonArrayBarDelegate,
                                          public IMeetingDataTabBar {
 public:
  static std::shared_ptr<KQViewMeetingDataTabBarCtrl> make();
  ~KQViewMeetingDataTabBarCtrl() override;

  // Both add a 140 x 32 tab, unselected; nil for an empty title.
  std::shared_ptr<KQTabBarItemButton> addBUttonItem(const std::string& title, int32_t dataType, uint64_t userData,
                                                    int32_t userId);
  std::shared_ptr<KQTabBarItemButton> addBUttonItemEx(const std::string& title, uint64_t userData, int32_t dataType,
                                                      int32_t userId);
  void removeButtonItem(int64_t itemId);
  void removeButtonItemUserData(uint64_t userData);
  void selectItem(int64_t itemId);
  void selectItemByUserData(uint64_t userData);
  std::shared_ptr<KQTabBarItemButton> findButtonItemByUserData(uint64_t userData);
  // -1 when no tab is selected.
  int64_t getSelectedItemID();
  // Selects the last tab when there are tabs and none is selected.
  void autoChangeItem();
  void setLastSelecteWBItemID(int64_t userData) { lastSelecteWBItemID = userData; }
  void selectLastWBItem();
  // The local user's data state changed (2: the user holds the data right).
  void OnUserDataState(uint64_t userId, uint8_t dataState);
  // Hides the close button on another user's tab when the local user may not close it.
  void tabBarItemCloseButtonIsHidden(const std::shared_ptr<KQTabBarItemButton>& tab);

  // Button actions.
  void onGoLeft(const Id& sender);
  void onGoRight(const Id& sender);
  void onEnterFullScreen(const Id& sender);
  void onExitFullScreen(const Id& sender);
  void onMeetingDetail();
  bool performAction(const std::string& action, const Id& sender) override;

  // The strip's delegate.
  bool onTabItemWillChanged(const std::shared_ptr<KQWidgetButtonArrayItem>& item) override;
  void onTabItemDidChanged(int64_t itemId, int64_t previousItemId) override;
  bool onTabItemWillClosed(const std::shared_ptr<KQWidgetButtonArrayItem>& item) override;
  void onTabItemDidClosed(int64_t itemId) override;

  // IMeetingDataTabBar.
  uint64_t getTabAreaDataBlockListAndSelectItemPos(std::vector<std::shared_ptr<DataBlockObj>>* blocks) override;
  int64_t selectedItemUserId() override;
  bool hasItemWithUserData(uint64_t userData) override { return findButtonItemByUserData(userData) != nullptr; }
  bool setItemUserData(uint64_t userData, uint64_t newUserData) override;
  // Whole seconds since the view loaded; 0 before.
  int64_t enterMeetingTime() override;
  std::shared_ptr<KQWidgetButtonArrayBar> buttonArrayBar() override;
  // The clock's timer of the coming tick; the run loop holds it while it is scheduled.
  std::weak_ptr<NSTimer> meetingClock() const { return m_clock; }

  std::shared_ptr<KQViewMeetingDataTabbarDelegate> delegate_Tabbar() const { return m_delegate.lock(); }
  void setDelegate_Tabbar(const std::shared_ptr<KQViewMeetingDataTabbarDelegate>& d) { m_delegate = d; }
  bool bDataState = false;
  int64_t lastSelecteWBItemID = 0;

  // Outlets, made by loadView.
  std::shared_ptr<KQImageStateButton> imgBtn_GoLeft, imgBtn_GoRight, imgBtn_FullScreen, imgBtn_ExitFullScreen;
  std::shared_ptr<NSImageView> imgView_Background;
  std::weak_ptr<NSButton> meetingNameBtn;
  std::weak_ptr<KQImageStateButton> meetingDetailBtn;
  std::weak_ptr<NSTextField> meetingTimeLabel;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupTopBarViews();
  void ScheduleClockTick();
  void RefreshArrows();
  void RefreshCloseButtons();
  // The tab of the strip as a tab of this bar; nil for another item.
  static std::shared_ptr<KQTabBarItemButton> AsTab(const std::shared_ptr<KQWidgetButtonArrayItem>& item);

  std::shared_ptr<KQWidgetButtonArrayBar> m_bar;
  std::weak_ptr<KQViewMeetingDataTabbarDelegate> m_delegate;
  std::shared_ptr<NSTimer> m_clock;
  uint64_t m_loadedAtMs = 0;
  bool m_loaded = false;
  std::vector<Id> m_permissionTokens;
};
