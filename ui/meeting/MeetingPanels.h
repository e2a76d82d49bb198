#pragma once
// The panels and side windows the meeting window creates and owns, made by one factory.
// The panel classes of the meeting window itself (layout-left-right, chat, status bar)
// are shells here with the operations the window calls; the member list is
// KQViewMeetingUserCtrl (members/), the video area KQViewVideoAreaCtrl (VideoAreaPanel.h); the data
// area, the three-column container and the five side windows come from MeetingServices.
// Tests replace any maker to install recording panels. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/meeting/services/MeetingServices.h"

class AudioParamObj;
class ChatMsgInfoObj;
class KQViewVideoItem;
class NSArray;
class NSMutableArray;
class NSView;
class RoomUserInfoObj;
class RoomWndStateObj;
class VideoPollingStateObj;

// What every panel of the meeting offers the window.
class IMeetingPanel {
 public:
  virtual ~IMeetingPanel() = default;
  virtual std::shared_ptr<NSView> view() = 0;
  virtual void languageChanged() {}
  virtual void destroy() {}
};

// KQViewMeetingLayoutForLRCtrl: the left-right container, hidden at first.
class IMeetingLayoutForLR : public IMeetingPanel {
 public:
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>&) {}
};

// KQViewMeetingUserCtrl: the member list, with the meeting's documents list.
class IMeetingUserPanel : public IMeetingPanel {
 public:
  virtual void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserLeave(uint64_t /*userId*/) {}
  virtual void UpdateUserInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserUpdateByUserID(uint64_t /*userId*/) {}
  // Closes an open per-user menu when the id is its user's or the local user's.
  virtual void hideMenu(uint64_t /*userId*/) {}
  virtual std::shared_ptr<IDocumentsViewCtrl> documentsVC() { return nullptr; }
  // The number of participants the list shows, and who hears of every change of it
  // (the list may change it later than the event that caused it).
  virtual int32_t participantsCount() const { return 0; }
  virtual void setParticipantsCountChanged(std::function<void(int32_t)> /*changed*/) {}
  // The window state in force reaches the list.
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>&) {}
};

// KQViewChatCtrl.
class IChatPanel : public IMeetingPanel {
 public:
  virtual void OnUserOnline(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserLeave(uint64_t /*userId*/) {}
  virtual void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserAudioState(uint64_t /*userId*/, uint8_t /*bAudioState*/) {}
  virtual void OnUserDataState(uint64_t /*userId*/, uint8_t /*bDataState*/) {}
  virtual void OnUserGroupStateMsg(uint64_t /*userId*/, uint8_t /*bState*/) {}
  virtual void OnChatMsg(const std::shared_ptr<ChatMsgInfoObj>&) {}
  virtual void OnRoomEnableChat(bool) {}
  virtual void OnRoomEnableP2PChat(bool) {}
  virtual void OnRoomEnablePubChat(bool) {}
  virtual void OnUserEnableChat(uint64_t /*userId*/, bool /*bEnableChat*/) {}
  // Opens a private chat with the participant (from the member panel's menu).
  virtual void chatWithUser(const std::shared_ptr<RoomUserInfoObj>&) {}
  // The transcript and input area that the full-screen layout moves into the pop-out
  // window, and putting it back.
  virtual std::shared_ptr<NSView> chatAreaView() { return view(); }
  virtual void restoreFromPopWindow() {}
  // Window states: the state in force, the unread flag behind the toolbar badge, and the
  // transcript scrolled to its end.
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>&) {}
  virtual bool haveUnreadMessages() const { return false; }
  virtual void setHaveUnreadMessages(bool) {}
  virtual void scrollMessagesToEnd() {}
};

// KQViewVideoAreaCtrl.
class IVideoAreaPanel : public IMeetingPanel {
 public:
  virtual void onLocalSystemSetBtn() {}
  // The room's videos: a user's camera to place, a camera's new state (YES when the user
  // and the camera were found), a user who left.
  virtual void addUserVideo(uint64_t /*userId*/, uint64_t /*mediaId*/) {}
  virtual void removeUserVideo(uint64_t /*userId*/, uint64_t /*mediaId*/) {}
  virtual bool onUserVideoState(uint64_t /*userId*/, uint8_t /*state*/, uint64_t /*mediaId*/) { return false; }
  virtual void OnUserLeave(uint64_t /*userId*/) {}
  virtual void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void removeRecvVideoWhenHaveMain() {}
  virtual void makeUserVideoToFirst(uint64_t /*userId*/, uint64_t /*mediaId*/) {}
  // The video position list of the tiles (null when the area keeps none).
  virtual std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>&) { return nullptr; }
  virtual void OnVideoPollingStateNotify(const std::shared_ptr<VideoPollingStateObj>&) {}
  // What applying a window state asks of the area.
  static constexpr int64_t kNotFound = INT64_MAX;
  virtual void setSplit(int32_t /*splitType*/) {}
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>&) {}
  virtual void setVideoPositionList(const std::shared_ptr<NSArray>&) {}
  virtual void viewDidResize() {}
  virtual void setIsfullScreen(bool) {}
  virtual int64_t maxVideoSplitCount() const { return 64; }
  virtual int32_t splitType() const { return 0; }
  // The view of the tiles under the strip; the whole view when the area has no other.
  virtual std::shared_ptr<NSView> videoWidgetArea() { return view(); }
  // A tile of the pool and the video it shows.
  struct TileVideo {
    uint64_t userID = 0, mediaID = 0, pollStateID = 0;
  };
  virtual int64_t searchItem(uint64_t /*userId*/, uint64_t /*mediaId*/) const { return kNotFound; }
  virtual int64_t searchItemPollStateID(uint64_t /*pollStateId*/) const { return kNotFound; }
  virtual TileVideo tileAt(int64_t /*position*/) const { return {}; }
  // The local tile of a camera made again after its parameters changed.
  virtual void resetLocalVideoItem(uint64_t /*mediaId*/) {}
  // The tile of the local user; none when there is none or a user may show several videos.
  virtual std::shared_ptr<KQViewVideoItem> getLocalVideoItem() { return nullptr; }
  // Every view showing the local camera: the single full-screen video and the local tile.
  virtual std::vector<std::shared_ptr<KQViewVideoItem>> getLocalVideos() { return {}; }
  virtual bool isSingleVideoFullScreen() const { return false; }
  // The user's tile takes the media id.
  virtual void updateVideoItem(uint64_t /*userId*/, uint64_t /*mediaId*/) {}
};

// KQViewStatusBarCtrl.
class IStatusBarPanel : public IMeetingPanel {
 public:
  virtual void initStatusBar() {}
  // The online count from the member list's participantsCount.
  virtual void updateInlineCount() {}
  virtual void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void onShowRoomInfo() {}
  virtual bool isNoNetTipVisible() const { return false; }
  virtual void closeNoNetTip() {}
  // The member list's count changed.
  virtual void participantsCountChanged(int32_t /*count*/) {}
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>&) {}
  // Audio parameters a chair set for this client, already applied to the engine: the
  // sliders follow them.
  virtual void OnSetAudioParam(const std::shared_ptr<AudioParamObj>&) {}
};

class MeetingPanelFactory {
 public:
  template <class T>
  using Maker = std::function<std::shared_ptr<T>()>;

  static std::shared_ptr<IMeetingLayoutForLR> makeLayoutForLR();
  static std::shared_ptr<IMeetingUserPanel> makeMeetingUser();
  static std::shared_ptr<IChatPanel> makeChat();
  static std::shared_ptr<IVideoAreaPanel> makeVideoArea();
  static std::shared_ptr<IStatusBarPanel> makeStatusBar();
  // Empty makers bring back the shells.
  static void setLayoutForLRMaker(Maker<IMeetingLayoutForLR> maker);
  static void setMeetingUserMaker(Maker<IMeetingUserPanel> maker);
  static void setChatMaker(Maker<IChatPanel> maker);
  static void setVideoAreaMaker(Maker<IVideoAreaPanel> maker);
  static void setStatusBarMaker(Maker<IStatusBarPanel> maker);
};
