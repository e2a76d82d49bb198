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
#include <mutex>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSRunLoop.h"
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
class VideoPollingStateObj;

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
  void languageChanged() override;

  // Layouts and the pool.
  void setSplitAndWndState(int32_t splitType, const std::shared_ptr<RoomWndStateObj>& state);
  void resetVideoItems();
  void disableExcessiveness(uint64_t count);
  void resetVideoPInP();
  void updateVideoItemOrder();
  bool swapVideoItemOnDrag(int64_t from, int64_t to);
  // A drop's exchange of the tiles at `from` and `to`: the tiles, then the window's
  // position list (recorded, and sent when the local user holds the layout right).
  bool swapVideoItemsAndShare(int64_t from, int64_t to);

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

  // The strip: room name, details button and the 1-s clock (which holds the area weakly).
  void setupTopBarViews();
  // The video region shown full over the window content (YES) or not.
  void setIsfullScreen(bool fullScreen);
  void onMeetingDetail();
  void onVideoAreaFullScreen(const Id& sender);
  void onLocalSystemSetBtn(const Id& sender);
  // One video enlarged in the single-video view, which borrows the origin tile's render
  // view and gives it back on leaving; reception goes on meanwhile.
  void modifyStateWhenEnterOrExitFullScreen();
  void enterSinglVideoOnly(uint64_t userId, uint64_t mediaId, uint64_t pollStateId);
  void enterVideoAreaOnly();
  // The first tile showing the single-video view's user and media id; nil when none.
  std::shared_ptr<KQViewVideoItem> theOriginVideoItem() const;

  // The tile menu with its display-mode and split-screen submenus.
  void initMenu();
  void onMenuChange(const std::shared_ptr<NSMenuItem>& item);
  void onSplitScreenMenu(const std::shared_ptr<NSMenuItem>& item);
  void onDisplayModeClicked(const std::shared_ptr<NSMenuItem>& item);
  // Prepares the items for the tile: NO (no menu) when the client configuration, the
  // tile's user or the local user cannot be read.
  bool resetMenuStateWithItemData(const std::shared_ptr<KQViewVideoItem>& tile);
  void resetSplitScreenMenuState();
  void setVideoDiaplayModeItemState();
  // Pops the tile menu up at the point in the area's window; returns once it closed.
  void openMoreMenu(NSPoint point);
  void broadcastAudio();
  void broadcastVideo();
  // Closes an open tile menu prepared for that user, or any when it is the local user.
  void hideMenu(uint64_t userId);
  bool performAction(const std::string& action, const Id& sender) override;

  // Position lists. The built list holds the layout's positions only, each at its own
  // ordinal, so no position repeats; the answer is videoPosList itself.
  std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>& list);
  void setVideoPositionList(const std::shared_ptr<NSArray>& list);
  void offsetPositionListFromIndex(uint64_t count, const std::shared_ptr<NSMutableArray>& list);
  bool makeUserVideoToFirst(uint64_t userId, uint64_t mediaId);
  // Polling. A step always answers NO.
  bool OnVideoPollingStateNotify(const std::shared_ptr<VideoPollingStateObj>& step);
  void removeUserVideoWithPollStateID(uint64_t pollStateId);
  // A tile position, or NSNotFound (also when only the single-video view carries the id).
  int64_t searchItemPollStateID(uint64_t pollStateId) const;
  void restoreUserVideo(uint64_t userId, uint64_t mediaId);
  // Poll intervals are taken between 0 and this many milliseconds (a day).
  static constexpr int64_t kMaxPollIntervalMs = 24LL * 60 * 60 * 1000;

  // KQViewVideoItemDelegate.
  void onMenuPopup(const std::shared_ptr<KQViewVideoItem>& item, NSPoint menuOrigin) override;
  void onVideoItemBeginDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint pt) override;
  void onVideoItemDragIng(NSPoint pt) override;
  void onVideoItemEndDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint pt) override;
  void onDoubleClicked(const std::shared_ptr<KQViewVideoItem>& item) override;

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
  // Held while a position list is applied (main thread only, so it never waits).
  std::mutex lock;

 private:
  // The restore waiting for a polled camera: the newest step's due time decides it, and
  // one timer per camera carries it (a flood of steps queues no more).
  struct PendingRestore {
    uint64_t generation = 0;
    uint64_t dueMs = 0;
    uint64_t firesAtMs = 0;
  };
  void scheduleRestore(uint64_t userId, uint64_t mediaId, uint64_t delayMs);
  void restoreDue(std::pair<uint64_t, uint64_t> camera, uint64_t generation);
  std::map<std::pair<uint64_t, uint64_t>, PendingRestore> m_restores;

 public:
  uint64_t menu_UserID = 0;
  std::weak_ptr<NSTextField> meetingTimeLabel;
  std::weak_ptr<NSButton> meetingNameBtn;
  std::weak_ptr<KQImageStateButton> meetingDetailBtn;
  // The strip's clock; it holds the area weakly.
  std::shared_ptr<NSTimer> meetingClock;

  ~KQViewVideoAreaCtrl() override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initSplitData();
  void initVideoItems();
  std::shared_ptr<KQViewVideoItem> makeTile(NSRect frame, int64_t index);
  // The tile of the pool showing the user's media with that poll state id; nil when none.
  std::shared_ptr<KQViewVideoItem> tileShowing(uint64_t userId, uint64_t mediaId, uint64_t pollStateId) const;
  // Whether an ordinary tile (poll id 0) is receiving or playing that camera.
  bool playsInOrdinaryTile(uint64_t userId, uint64_t mediaId) const;
  // The tile the menu acts on: the single-video view while a single video shows. With
  // `ofMenuUser`, only while it shows the user the menu was prepared for.
  std::shared_ptr<KQViewVideoItem> menuTile(bool ofMenuUser = true);
  void sendBroadcast(bool video);
  // The strip's views, held here: the outlets above that are weak point into them.
  std::vector<std::shared_ptr<NSView>> m_stripViews;
};
