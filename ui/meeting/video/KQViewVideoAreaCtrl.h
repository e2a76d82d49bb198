#pragma once
// The video area of the meeting window: a strip above a black region that holds the
// split layout's tiles (view_MultiVideoWidget) and the single-video view over them. It
// keeps the tile pool, sorted so that a tile's array position is its index, applies the
// window state, gives the tiles their frames, runs picture in picture and the drag that
// swaps two tiles, and decides which participant's camera goes into which tile.
//
// Made once per meeting window (make, then view() loads it) and reaches the window only
// through its host. Tiles reach the render managers and the media processor through
// renderManagers and mediaProcessor (the room container's unless set before the view
// loads). Threads: main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/video/KQSplitScreenModel.h"
#include "ui/meeting/video/KQViewVideoAreaHost.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/meeting/video/KQViewVideoItemDelegate.h"

class RoomUserInfoObj;
class RoomWndStateObj;

class KQViewVideoAreaCtrl : public KQViewController, public KQViewVideoItemDelegate {
 public:
  // What a search answers when nothing matches.
  static constexpr int64_t NSNotFound = std::numeric_limits<int64_t>::max();
  // The largest layout has 64 tiles; a larger broadcast count from the room acts as 64.
  static constexpr int64_t kMaxTiles = 64;
  static constexpr uint64_t kTitleHeight = 32;

  static std::shared_ptr<KQViewVideoAreaCtrl> make();

  // Called by the meeting window.
  void setSplit(int32_t splitType);
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state);
  void viewDidResize();
  void destroy();
  void languageChanged() override {}

  // Layouts and the pool.
  void setSplitAndWndState(int32_t splitType, const std::shared_ptr<RoomWndStateObj>& state);
  void resetVideoItems();
  void disableExcessiveness(uint64_t count);
  void resetVideoPInP();
  void updateVideoItemOrder();
  bool swapVideoItemOnDrag(int64_t from, int64_t to);

  // Participants' videos in the tiles.
  void addUserVideo(uint64_t userId, uint64_t mediaId);
  void removeUserVideo(uint64_t userId, uint64_t mediaId);
  // YES when the user and the channel were found.
  bool onUserVideoState(uint64_t userId, uint8_t state, uint64_t mediaId);
  void OnUserLeave(uint64_t userId);
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user);
  void removeRecvVideoWhenHaveMain();
  // A tile position, or NSNotFound; the single-video view alone is no position.
  int64_t searchItem(uint64_t userId, uint64_t mediaId) const;
  std::shared_ptr<KQViewVideoItem> getLocalVideoItem() const;
  std::vector<std::shared_ptr<KQViewVideoItem>> getLocalVideos() const;
  void updateVideoItem(uint64_t userId, uint64_t mediaId);
  void resetLocalVideoItem(uint64_t mediaId);

  void addUserVideoInfoAtIndex(const RoomUserInfoObj& user, uint64_t mediaId, int64_t index, uint64_t pollStateId);
  // The first tile without a user from `from` (from 0 when from <= 0, else from + 1); -1.
  int64_t searchFirstFreeVideoItemFromIndex(int64_t from) const;
  void enableUserVideo(uint64_t userId, uint64_t mediaId, bool enable);
  bool checkCount(uint64_t userId, uint64_t mediaId);

  // The strip, the single video, the position lists and the tile menu: their behaviour
  // comes with those features; until then they change nothing.
  void setupTopBarViews();
  void enterSinglVideoOnly(uint64_t userId, uint64_t mediaId, uint64_t pollStateId);
  void enterVideoAreaOnly();
  std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>& list);
  void initMenu();
  void hideMenu(uint64_t userId);

  // KQViewVideoItemDelegate.
  void onMenuPopup(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override {}
  void onVideoItemBeginDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint pt) override;
  void onVideoItemDragIng(NSPoint pt) override;
  void onVideoItemEndDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint pt) override;
  void onDoubleClicked(const std::shared_ptr<KQViewVideoItem>&) override {}

  std::weak_ptr<KQViewVideoAreaHost> host;
  VideoRenderManagerAdaptor::Managers renderManagers = VideoRenderManagerAdaptor::Managers::container();
  std::function<std::unique_ptr<MultiAVMPAdaptor>()> mediaProcessor = &MultiAVMPAdaptor::init;

  bool isSingleVideoFullScreen = false;
  bool bDragging = false;
  bool bHideUserName = false;
  std::shared_ptr<NSTextField> lab_Title;
  std::shared_ptr<KQImageStateButton> imgBtn_FullScreen;
  std::shared_ptr<NSView> view_VideoWidgetArea;
  std::weak_ptr<NSImageView> view_Imageview;
  std::shared_ptr<NSView> view_MultiVideoWidget;
  std::shared_ptr<KQViewVideoItem> view_SinglVideoWidget;
  std::vector<std::shared_ptr<KQViewVideoItem>> viewContainer_VideoItems;
  std::shared_ptr<KQSplitScreenModel> data_SplitScreenModel;
  int64_t maxVideoSplitCount = 0;
  int64_t maxValidVideoCount = 0;
  uint64_t titleHeight = kTitleHeight;
  std::shared_ptr<NSMenu> menu_More, menu_SplitScreen, displayModeMenu;
  int64_t int_BeginDragIndex = -1;
  int64_t int_EndDragIndex = -1;
  std::weak_ptr<KQViewVideoItem> changeVideoItem;
  std::map<int32_t, std::string> splitDataDictionary;
  std::shared_ptr<NSMutableArray> videoPosList = NSMutableArray::make();
  uint64_t menu_UserID = 0;
  std::weak_ptr<NSTextField> meetingTimeLabel;
  std::weak_ptr<NSButton> meetingNameBtn;
  std::weak_ptr<KQImageStateButton> meetingDetailBtn;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initSplitData();
  void initVideoItems();
  std::shared_ptr<KQViewVideoItem> makeTile(NSRect frame, int64_t index);
  // The strip's views, held here: the outlets above that are weak point into them.
  std::vector<std::shared_ptr<NSView>> m_stripViews;
};
