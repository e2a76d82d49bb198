#pragma once
// The meeting window's text chat: a transcript of lines with name links, the message
// input with its Send button, and the pop-up list of partners (All User, tag 0, for
// everybody; one entry per participant, tagged with the user id). It sends through the
// in-meeting adaptor, shows what the room forwards, keeps the partners in step with the
// participants and enables its controls from the room's switches and the local user's
// chat permissions. Its chat area can be lent to the pop-out window and taken back.
//
// Partners are found by user id, never by nickname: a name link carries the id after
// "kqChat://". A message is at most kMaxMessageBytes of UTF-8 (the input cuts what is
// typed or pasted), so that it always fits one command. The transcript keeps at most the
// last kKeptMessages lines and kKeptTranscriptUnits UTF-16 units; past either bound the
// oldest lines leave the view until nine tenths of both are left, and the kept received
// messages follow the same bounds. Received
// lines reach the view in one insert per main-loop turn, whatever their number: a flood
// of messages costs its own text, not the transcript's once a line.
//
// Made by MeetingPanelFactory::makeChat; view() loads it. Threads: main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/widgets/KQTextView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/MeetingPanels.h"

class ChatMsgInfoObj;
class MeetingRoomStateAdaptor;
class RoomUserInfoObj;
class RoomWndStateObj;

class KQViewChatCtrl : public KQViewController,
                       public IChatPanel,
                       public KQTextViewDelegate,
                       public NSTextViewDelegate {
 public:
  static constexpr size_t kMaxMessageBytes = 10000;
  static constexpr size_t kKeptMessages = 1000;
  static constexpr unsigned long kKeptTranscriptUnits = 1ul << 20;
  static constexpr double kTitleHeight = 32;
  static constexpr double kWidth = 240, kHeight = 400;
  static constexpr uint32_t kSystemLineGapMs = 500;
  static constexpr uint32_t kDeferredLoadMs = 300;
  static const char* const kUrlHeader;  // "kqChat://"

  static std::shared_ptr<KQViewChatCtrl> make();
  ~KQViewChatCtrl() override;

  // Where a message goes: the meeting window's in-meeting adaptor unless set.
  std::function<std::shared_ptr<MeetingRoomStateAdaptor>()> roomAction;
  // Whether the meeting window is in full screen; the meeting window's unless set.
  std::function<bool()> isMainframeFullScreen;
  // The moment of a new line, seconds since 1970; NSDate::now unless set.
  std::function<double()> now;

  // IMeetingPanel and the room events (IChatPanel).
  std::shared_ptr<NSView> view() override { return KQViewController::view(); }
  void languageChanged() override;
  void destroy() override;
  void OnChatMsg(const std::shared_ptr<ChatMsgInfoObj>& message) override;
  void OnSysMsg(const std::string& text);
  void OnUserOnline(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void OnUserLeave(uint64_t userId) override;
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void OnUserGroupStateMsg(uint64_t userId, uint8_t bState) override;
  void OnRoomEnableChat(bool enable) override;
  void OnRoomEnableP2PChat(bool enable) override;
  void OnRoomEnablePubChat(bool enable) override;
  void OnUserEnableChat(uint64_t userId, bool bEnableChat) override;
  void chatWithUser(const RoomUserInfoObj& user);
  void chatWithUser(const std::shared_ptr<RoomUserInfoObj>& user) override {
    if (user) chatWithUser(*user);
  }
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;
  std::shared_ptr<NSView> chatAreaView() override { return view_ChatArea; }
  void restoreFromPopWindow() override;
  bool haveUnreadMessages() const { return m_haveUnreadMessages; }
  void setHaveUnreadMessages(bool unread) { m_haveUnreadMessages = unread; }
  bool canLoadMessage() const { return m_canLoadMessage; }

  // Actions and delegate calls.
  void onSendMsg(const Id& sender);
  void onEnterKeyPress() override;
  void onShiftAndEnterKeyPress() override;
  bool textViewClickedOnLink(NSTextView& view, const std::string& link, unsigned long charIndex) override;
  bool textShouldChange(NSTextView& view, NSRange range, const std::u16string& replacement) override;
  void mouseMoved(const NSEvent& event) override;
  bool performAction(const std::string& action, const Id& sender) override;

  // The partner list's upkeep and the enabling rules.
  void addPopBtnMenuItemByUserInfo(const RoomUserInfoObj& user, bool isUserEnter);
  void removePopBtnMenuItemByUserInfo(const RoomUserInfoObj& user);
  void updatePopBtnMenuItemByUserInfo(const RoomUserInfoObj& user);
  void setEnableChat(bool enable);
  void setEnableP2PChat(bool enable);
  void dealwithRoomEnablePubChat(bool enable);
  void dealwithRoomEnableP2PChat(bool enable);
  // The real user behind a carrying participant: from its latest message; 0 when none.
  int64_t getRealUserID(int64_t userId) const;
  void loadMessage();

  const std::deque<std::shared_ptr<ChatMsgInfoObj>>& chatMsgArray() const { return m_chatMsgArray; }
  const NSAttributedString& message() const { return m_message; }
  // UTF-8 cut at a character boundary within `bytes`.
  static std::string cutToBytes(const std::string& utf8, size_t bytes);

  std::shared_ptr<NSTextField> lab_Title;
  std::shared_ptr<NSTextView> textView_Chat;
  std::shared_ptr<KQTextView> textView_Msg;
  std::shared_ptr<NSPopUpButton> popBtn_ChatUser;
  std::shared_ptr<NSButton> btn_SendMsg;
  std::weak_ptr<NSScrollView> scrollView_Msg;
  std::shared_ptr<NSView> view_ChatArea;
  NSColorRef color_Chat;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  struct Piece {
    std::u16string text;
    bool link = false;
    int64_t userId = 0;  // the link's partner
  };
  // The fixed texts of a line, in the language in force.
  struct LineTexts {
    std::u16string me, says, to, everyone;
  };
  // Adds the line to `message`; the caller shows it (loadMessage) or has it shown at the
  // turn's end (scheduleLoad).
  void setUserChatMsg(const Piece& sender, const Piece& receiver, const std::u16string& msgText);
  void appendPiece(const Piece& piece, const std::u16string& after);
  void addPartner(uint64_t userId, int32_t terminalType, const std::string& nick, bool isUserEnter);
  const LineTexts& lineTexts();
  void scheduleLoad();
  // Drops the oldest lines beyond the bounds from `message` and from the view.
  void trimTranscript();
  void keepMessage(const std::shared_ptr<ChatMsgInfoObj>& m);
  void setSystemMsg(const std::string& text);
  // Appends what was added to the transcript since the view last showed it.
  NSAttributedString userAttributedString(const Piece& piece) const;
  void initChatUser();
  void addChatObservers();
  void closeMenu();
  // The local user may type and send; the partner list may change.
  void applyEnabling(bool canType);
  std::shared_ptr<NSMenuItem> allUserItem() const;
  std::shared_ptr<NSMenuItem> insertAllUserItem();
  void focusInput();
  std::string timeText() const;
  std::string text(const char* key) const;
  std::shared_ptr<KQViewChatCtrl> self();

  bool m_haveUnreadMessages = false;
  bool m_canLoadMessage = true;
  // The room has forbidden the local user to chat: held until it allows it again.
  bool m_localChatBanned = false;
  NSAttributedString m_message;  // the view shows a prefix of it
  std::deque<unsigned long> m_lineLengths;  // of m_message's lines, oldest first
  bool m_loadPending = false;
  std::deque<std::shared_ptr<ChatMsgInfoObj>> m_chatMsgArray;
  unsigned long m_keptUnits = 0;  // of the kept messages' texts
  // The real user each type-7 partner stands for, by the carrying participant's id.
  std::vector<std::pair<int64_t, int64_t>> m_realUsers;
  // What this client sent and the room has not echoed back yet: (partner, text), oldest
  // first. The room hands chat back to its sender, already shown when it was sent.
  static constexpr size_t kAwaitedEchoes = 64;
  std::deque<std::pair<int64_t, std::string>> m_awaitedEchoes;
  NSDateFormatter m_nowTime{"HH:mm:ss"};
  mutable double m_timeTextSecond = 0;  // the second m_timeText shows
  mutable std::string m_timeText;
  mutable std::u16string m_timeText16;  // the same in UTF-16, of m_timeText16Second
  mutable double m_timeText16Second = -1;
  std::u16string timeText16() const;
  std::optional<LineTexts> m_lineTexts;  // made at the first line after a language change
  std::shared_ptr<NSTimer> m_deferredLoad;
  std::vector<Id> m_permissionObservers;
};
