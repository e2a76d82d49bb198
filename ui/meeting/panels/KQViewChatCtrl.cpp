/*
 * Builds every chat line in m_message and copies to textView_Chat only what the view lacks, so the
 * view's text stays a prefix of m_message. A sent message is shown at once and remembered, so that
 * the room's echo of it can be dropped. A received one is attributed to its real sender, gives
 * that sender a menu entry and waits for a batched insert. The tags of the partner menu are the
 * common key: sending, name links and participant events find a partner through them. Room and
 * permission events read the chat rights again and set the controls from them.
 */
#include "ui/meeting/panels/KQViewChatCtrl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// addPartner gives no menu entry to a user with this id, nor to one with the terminal type below.
constexpr uint64_t kUnlistedUserId = 0x7FFFFFFF;
constexpr int32_t kUnlistedTerminal = 4;
// Marks a message carried by one participant for another user: src_real_user or dst_real_user then
// names the real one, while src_user_id or dst_user_id names the carrier.
constexpr int64_t kProxyUserType = 7;
constexpr const char* kAllUserTitle = "All User";

// The moment of the last system line, for every panel (one lives at a time).
uint64_t g_lastSystemLineMs = 0;

// Can be null, so each caller tests it before use.
UserMgrAdaptor* Users() { return ConfDataContainerAdaptor::getInstance()->userMgr.get(); }

// A record with id 0 counts as unknown even if the lookup succeeds, because tag 0 in the partner
// menu belongs to All User.
bool ReadUser(uint64_t userId, RoomUserInfoObj& user) {
  auto* users = Users();
  return users && users->getUser(userId, &user) && user.dwUserID != 0;
}

std::string Nick(const RoomUserInfoObj& user) { return user.strNickName ? user.strNickName->utf8() : ""; }

// e is the general chat right. ReadRights sets pub and pri only together with it, so either of
// them being true implies e.
struct ChatRights {
  bool e = false, pub = false, pri = false;
};

// Asked anew at each use rather than cached, so a changed permission counts from the next event
// on. Without a helper there are no rights at all.
ChatRights ReadRights() {
  ChatRights rights;
  auto helper = RolePermissionManager::shared().chatHelper();
  if (!helper) return rights;
  rights.e = helper->isChat();
  rights.pub = rights.e && helper->isOperatePublicChat();
  rights.pri = rights.e && helper->isOperatePrivateChat();
  return rights;
}

// "%@" filled in order.
std::string Format(const std::string& pattern, std::initializer_list<std::string> values) {
  // Inserted values are not scanned again, so a system line that itself contains %@ appears
  // unchanged. Placeholders beyond the last value stay in the text as they are.
  std::string out;
  auto value = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%@") == 0 && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

const char* const KQViewChatCtrl::kUrlHeader = "kqChat://";

std::shared_ptr<KQViewChatCtrl> KQViewChatCtrl::make() {
  auto panel = std::make_shared<KQViewChatCtrl>();
  panel->color_Chat = NSColor::colorWithRGBA(65 / 255.0, 81 / 255.0, 108 / 255.0, 1.0);
  return panel;
}

// The timer and the observers hold only weak pointers, so a late callback would find no panel;
// stopping them here keeps dead registrations from piling up as panels come and go.
KQViewChatCtrl::~KQViewChatCtrl() {
  if (m_deferredLoad) m_deferredLoad->invalidate();
  for (const auto& token : m_permissionObservers) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

// Works only while a shared_ptr owns the panel, as make() arranges; in a constructor or the
// destructor shared_from_this would throw.
std::shared_ptr<KQViewChatCtrl> KQViewChatCtrl::self() {
  return std::static_pointer_cast<KQViewChatCtrl>(shared_from_this());
}

// A key without a text shows as the key itself, so a label is not left blank by a missing entry.
std::string KQViewChatCtrl::text(const char* key) const {
  auto found = KQCommonString::getCommonStringByKey(key);
  return found ? found->utf8() : key;
}

std::string KQViewChatCtrl::timeText() const {
  // A burst of lines shares its second: the formatter runs once a second, not once a line.
  const double seconds = std::floor(now ? now() : NSDate::now());
  // 1000.2 and 1000.9 both floor to 1000 and share one text, while 1001.0 is formatted anew. The
  // test for an empty text covers the first call.
  if (seconds != m_timeTextSecond || m_timeText.empty()) {
    m_timeTextSecond = seconds;
    m_timeText = m_nowTime.stringFromSeconds(seconds);
  }
  return m_timeText;
}

std::u16string KQViewChatCtrl::timeText16() const {
  // Has to come first: it moves m_timeTextSecond on, and the UTF-16 copy is judged stale by
  // comparing with that.
  const std::string text = timeText();
  if (m_timeText16.empty() || m_timeText16Second != m_timeTextSecond) {
    m_timeText16Second = m_timeTextSecond;
    m_timeText16 = NSString::from(text)->utf16();
  }
  return m_timeText16;
}

std::string KQViewChatCtrl::cutToBytes(const std::string& utf8, size_t bytes) {
  // Past this test utf8[bytes] exists, so the loop below may read it. Cutting the three bytes of
  // "aé" to 2 starts at é's second byte, steps back to its first and returns "a".
  if (utf8.size() <= bytes) return utf8;
  size_t end = bytes;
  // Back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

// Heights count from the bottom: the input takes 0 to 60, the partner bar 60 to 90, the transcript
// 90 to 368 and the title the top 32 of 400. Everything but the title sits in view_ChatArea, so
// the chat can move to the pop-out window as one view.
void KQViewChatCtrl::loadView() {
  auto view = NSView::make(NSMakeRect(0, 0, kWidth, kHeight));
  view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  setView(view);

  lab_Title = NSTextField::make(NSMakeRect(12, kHeight - kTitleHeight + 6, kWidth - 24, 20));
  lab_Title->setBordered(false);
  lab_Title->setEditable(false);
  lab_Title->setDrawsBackground(false);
  view->addSubview(lab_Title);

  view_ChatArea = NSView::make(NSMakeRect(0, 0, kWidth, kHeight - kTitleHeight));
  view_ChatArea->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  view->addSubview(view_ChatArea);

  constexpr double kInputHeight = 60, kBarHeight = 30;
  const double transcriptY = kInputHeight + kBarHeight;
  auto scroll = NSScrollView::make(NSMakeRect(0, transcriptY, kWidth, kHeight - kTitleHeight - transcriptY));
  scroll->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  scroll->setHasVerticalScroller(true);
  textView_Chat = NSTextView::make(NSMakeRect(0, 0, kWidth, scroll->frame().size.height));
  textView_Chat->setEditable(false);
  scroll->setDocumentView(textView_Chat);
  view_ChatArea->addSubview(scroll);
  scrollView_Msg = scroll;

  popBtn_ChatUser = NSPopUpButton::make(NSMakeRect(8, kInputHeight + 3, kWidth - 96, 24));
  popBtn_ChatUser->setMenu(NSMenu::make());
  view_ChatArea->addSubview(popBtn_ChatUser);
  btn_SendMsg = NSButton::make(NSMakeRect(kWidth - 80, kInputHeight + 3, 72, 24));
  btn_SendMsg->setAction("onSendMsg:");
  view_ChatArea->addSubview(btn_SendMsg);

  textView_Msg = KQTextView::make(NSMakeRect(0, 0, kWidth, kInputHeight));
  textView_Msg->setAutoresizingMask(NSViewWidthSizable);
  view_ChatArea->addSubview(textView_Msg);
}

void KQViewChatCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  m_haveUnreadMessages = true;
  btn_SendMsg->setTarget(self());
  // The panel is the delegate of both text views, so the delegate methods have to tell the views
  // apart where it matters, as textShouldChange does.
  textView_Msg->setTextViewDelegate(self());
  textView_Msg->setDelegate(self());
  NSParagraphStyle style;
  style.lineSpacing = style.minimumLineHeight = style.maximumLineHeight = 7.0;
  textView_Chat->setDefaultParagraphStyle(style);
  textView_Chat->setDisplaysLinkToolTips(false);
  textView_Chat->setDelegate(self());
  initChatUser();
  addChatObservers();
}

// The Send button names its action as a string, so the name here must match the one given to
// setAction in loadView. Other actions go on to the base class.
bool KQViewChatCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "onSendMsg:") {
    onSendMsg(sender);
    return true;
  }
  return KQViewController::performAction(action, sender);
}

void KQViewChatCtrl::languageChanged() {
  // Dropped even when no view is loaded, so that the next line is built in the new language. Lines
  // already in the transcript keep their old words.
  m_lineTexts.reset();
  if (!isViewLoaded()) return;
  lab_Title->setStringValue(text("chatView_lab_Title"));
  btn_SendMsg->setTitle(text("chatView_btn_SendMsg"));
  if (auto all = allUserItem()) {
    all->setTitle(text("chatView_menu_Item_AllUser"));
    if (popBtn_ChatUser->selectedItem() == all) popBtn_ChatUser->selectItem(all);
  }
}

void KQViewChatCtrl::destroy() {
  // Before the view is loaded there is nothing to empty: sending needs the view, and receiving
  // loads it.
  if (!isViewLoaded()) return;
  textView_Msg->setString("");
  closeMenu();
  popBtn_ChatUser->menu()->removeAllItems();
  m_chatMsgArray.clear();
  // Must be reset together with the array. keepMessage trims by this sum, and a stale value would
  // push out new messages too early.
  m_keptUnits = 0;
  m_realUsers.clear();
  m_awaitedEchoes.clear();
  // Puts the tag 0 entry back and selects it, so that the emptied menu again has a target for
  // onSendMsg.
  initChatUser();
}

// The entry starts with a fixed title; languageChanged finds it by its tag and gives it the
// translated one.
void KQViewChatCtrl::initChatUser() {
  auto all = NSMenuItem::make(kAllUserTitle);
  all->setTag(0);
  all->setTarget(self());
  popBtn_ChatUser->menu()->addItem(all);
  popBtn_ChatUser->selectItemWithTag(0);
}

void KQViewChatCtrl::addChatObservers() {
  // Weak, because a strong pointer in the callbacks would keep the panel alive, and the destructor
  // that removes the observers would not run.
  std::weak_ptr<KQViewChatCtrl> weak = self();
  auto pri = kq_addObserverWithPermissions(self(), ChatPermissionHelper::privateChatNotifyName(),
                                           [weak](const Id&, const NSNotification&) {
                                             if (auto panel = weak.lock()) panel->dealwithRoomEnableP2PChat(ReadRights().pri);
                                           });
  auto pub = kq_addObserverWithPermissions(self(), ChatPermissionHelper::publicChatNotifyName(),
                                           [weak](const Id&, const NSNotification&) {
                                             if (auto panel = weak.lock()) panel->dealwithRoomEnablePubChat(ReadRights().pub);
                                           });
  // Kept for the destructor, which needs the tokens to unregister both sets.
  m_permissionObservers.insert(m_permissionObservers.end(), pri.begin(), pri.end());
  m_permissionObservers.insert(m_permissionObservers.end(), pub.begin(), pub.end());
}

// Called before entries or rights change, so that an open pop-up does not go on tracking a list
// that is being altered.
void KQViewChatCtrl::closeMenu() {
  if (popBtn_ChatUser && popBtn_ChatUser->menu()) popBtn_ChatUser->menu()->cancelTracking();
}

// Null before the view is loaded and after setEnableChat has removed the entry, so callers have to
// allow for its absence.
std::shared_ptr<NSMenuItem> KQViewChatCtrl::allUserItem() const {
  return popBtn_ChatUser ? popBtn_ChatUser->menu()->itemWithTag(0) : nullptr;
}

// Returns the present entry if there is one. A second entry with tag 0 would be out of reach,
// since lookups by tag yield a single item.
std::shared_ptr<NSMenuItem> KQViewChatCtrl::insertAllUserItem() {
  if (auto all = allUserItem()) return all;
  auto all = NSMenuItem::make(text("chatView_menu_Item_AllUser"));
  all->setTag(0);
  all->setTarget(self());
  popBtn_ChatUser->menu()->insertItem(all, 0);
  return all;
}

void KQViewChatCtrl::focusInput() {
  const bool fullScreen = isMainframeFullScreen ? isMainframeFullScreen() : [] {
    auto window = KQWndMainFrameCtrl::instance();
    return window && window->isMainframeFullScreen();
  }();
  // In full screen the keyboard focus stays where it is.
  if (fullScreen) return;
  if (auto window = view_ChatArea->window()) window->makeFirstResponder(textView_Msg);
}

// Building and showing lines.

NSAttributedString KQViewChatCtrl::userAttributedString(const Piece& piece) const {
  NSTextAttributes attributes;
  attributes.paragraphStyle = NSParagraphStyle{};
  attributes.foregroundColor = color_Chat;
  attributes.link = std::string(kUrlHeader) + std::to_string(piece.userId);
  return NSAttributedString::fromUTF16(piece.text, attributes);
}

// Converted once per language, not once per line. The reference holds until languageChanged resets
// the cache, so it must not be stored.
const KQViewChatCtrl::LineTexts& KQViewChatCtrl::lineTexts() {
  if (!m_lineTexts) {
    const auto u16 = [this](const char* key) { return NSString::from(text(key))->utf16(); };
    m_lineTexts = LineTexts{u16("chatView_chatMsg_Part0"), u16("chatView_chatMsg_Part1"),
                            u16("chatView_chatMsg_Part2"), u16("chatView_menu_Item_AllUser")};
  }
  return *m_lineTexts;
}

// " NAME WORD " as one plain run, or NAME as a link and then " WORD ".
void KQViewChatCtrl::appendPiece(const Piece& piece, const std::u16string& after) {
  std::u16string plain;
  plain.reserve(piece.text.size() + after.size() + 3);
  plain += u' ';
  if (piece.link) {
    NSTextAttributes attributes;
    attributes.paragraphStyle = NSParagraphStyle{};
    attributes.foregroundColor = color_Chat;
    attributes.link = std::string(kUrlHeader) + std::to_string(piece.userId);
    m_message.appendUTF16(piece.text, std::move(attributes));
  } else {
    plain += piece.text;
    plain += u' ';
  }
  plain += after;
  plain += u' ';
  m_message.appendUTF16(std::move(plain));
}

// With a linked sender Ann and the local user as receiver, the line reads "Ann SAYS  ME TO hello
// [10:15:30]" plus a line break, where the capitals stand for the texts of lineTexts().
void KQViewChatCtrl::setUserChatMsg(const Piece& sender, const Piece& receiver, const std::u16string& msgText) {
  if (!isViewLoaded()) view();
  const unsigned long before = m_message.length();
  // Built in UTF-16 as the transcript keeps it: no conversion of the message's text.
  const LineTexts& texts = lineTexts();
  appendPiece(sender, texts.says);
  appendPiece(receiver, texts.to);
  const std::u16string time = timeText16();
  std::u16string rest;
  rest.reserve(msgText.size() + time.size() + 4);
  rest += msgText;
  rest += u" [";
  rest += time;
  rest += u"]\n";
  m_message.appendUTF16(std::move(rest));
  // Each append to m_message has to record its length here: trimTranscript cuts whole lines by
  // these numbers, and their sum must equal m_message.length().
  m_lineLengths.push_back(m_message.length() - before);
}

void KQViewChatCtrl::scheduleLoad() {
  // A burst of lines shares the one task already queued. The flag is cleared just before
  // loadMessage runs, so a line added later queues a new task.
  if (m_loadPending) return;
  m_loadPending = true;
  std::weak_ptr<KQViewChatCtrl> weak = self();
  dispatchMainAsync([weak] {
    auto panel = weak.lock();
    if (!panel) return;
    panel->m_loadPending = false;
    panel->loadMessage();
  });
}

void KQViewChatCtrl::trimTranscript() {
  // With lines arriving singly, the 1001st triggers a cut of 101 lines down to 900, and the next
  // cut by count comes 101 lines later.
  if (m_lineLengths.size() <= kKeptMessages && m_message.length() <= kKeptTranscriptUnits) return;
  // Past a bound a tenth more leaves than it asks: the removal moves the whole kept text,
  // so it comes once in many lines, not with every one.
  const size_t lines = kKeptMessages - kKeptMessages / 10;
  const unsigned long units = kKeptTranscriptUnits - kKeptTranscriptUnits / 10;
  unsigned long dropped = 0;
  // The newest line stays even if it alone exceeds the unit bound, so a cut does not empty the
  // transcript.
  while (m_lineLengths.size() > 1 && (m_lineLengths.size() > lines || m_message.length() - dropped > units)) {
    dropped += m_lineLengths.front();
    m_lineLengths.pop_front();
  }
  if (dropped == 0) return;
  m_message.replaceCharactersInRange({0, dropped}, NSAttributedString());
  if (!isViewLoaded()) return;
  // Some dropped lines may not have reached the view yet. Only what it does show is removed, which
  // leaves the view a prefix of the shortened m_message.
  const unsigned long shown = std::min(dropped, textView_Chat->textStorage().length());
  if (shown == 0) return;
  // Editable just for this change, so the user cannot type into the transcript.
  textView_Chat->setEditable(true);
  textView_Chat->insertText(NSAttributedString(), {0, shown});
  textView_Chat->setEditable(false);
}

void KQViewChatCtrl::keepMessage(const std::shared_ptr<ChatMsgInfoObj>& m) {
  m_chatMsgArray.push_back(m);
  m_keptUnits += m->msg ? m->msg->length() : 0;
  // Trimmed to the bounds themselves, without the transcript's spare tenth, because taking a
  // pointer off the front of a deque moves nothing else. The latest message is kept whatever its
  // size.
  while (m_chatMsgArray.size() > 1 && (m_chatMsgArray.size() > kKeptMessages || m_keptUnits > kKeptTranscriptUnits)) {
    const auto& oldest = m_chatMsgArray.front();
    // The message object is shared and its text may have grown since it was counted; the minimum
    // keeps the unsigned sum from wrapping below zero.
    m_keptUnits -= oldest->msg ? std::min<unsigned long>(oldest->msg->length(), m_keptUnits) : 0;
    m_chatMsgArray.pop_front();
  }
}

// A line after a quiet spell is shown at once, and those that follow closely share a timer. With
// lines at 0, 100 and 200 ms, the first shows immediately, the second starts the 300 ms timer, the
// third just joins m_message, and at about 400 ms both appear.
void KQViewChatCtrl::setSystemMsg(const std::string& line) {
  if (!isViewLoaded()) view();
  const unsigned long before = m_message.length();
  m_message.append(NSAttributedString(Format(" %@%@ [%@]\n", {text("chatView_systemMsg_Part0"), line, timeText()})));
  m_lineLengths.push_back(m_message.length() - before);
  const uint64_t nowMs = uint64_t((now ? now() : NSDate::now()) * 1000);
  // If the clock was set back the line counts as not soon, and the first test keeps the unsigned
  // subtraction from wrapping.
  const bool soon = nowMs >= g_lastSystemLineMs && nowMs - g_lastSystemLineMs < kSystemLineGapMs;
  g_lastSystemLineMs = nowMs;
  if (!soon) return loadMessage();
  // A timer is already running and will show this line too, since loadMessage takes everything the
  // view lacks.
  if (!m_canLoadMessage) return;
  m_canLoadMessage = false;
  std::weak_ptr<KQViewChatCtrl> weak = self();
  m_deferredLoad = NSTimer::scheduledTimer(kDeferredLoadMs, false, [weak](NSTimer&) {
    auto panel = weak.lock();
    if (!panel) return;
    panel->loadMessage();
    // Later lines may be deferred again.
    panel->m_canLoadMessage = true;
  });
}

void KQViewChatCtrl::loadMessage() {
  // Trimming comes first because it shortens both texts; the length shown has to be measured after
  // it.
  trimTranscript();
  if (!isViewLoaded()) return;
  // Only what the view does not show yet, found from the end: rewriting the whole
  // transcript, or walking all of it, for every line costs the whole meeting's text.
  const unsigned long shown = textView_Chat->textStorage().length();
  if (shown >= m_message.length()) return;
  const auto& runs = m_message.runs();
  // Runs of 3, 5 and 4 units with 5 already shown: start falls from 12 to 8 to 3 and stops at the
  // second run. Its first 2 units are skipped, and its last 3 plus the whole third run make up the
  // 7 missing units.
  size_t first = runs.size();
  unsigned long start = m_message.length();
  while (first > 0 && start > shown) start -= runs[--first].text.size();
  NSAttributedString tail;
  for (size_t i = first; i < runs.size(); ++i) {
    const unsigned long skip = i == first && start < shown ? shown - start : 0;
    tail.append(NSAttributedString::fromUTF16(runs[i].text.substr(skip), runs[i].attributes));
  }
  if (tail.length() == 0) return;
  textView_Chat->setEditable(true);
  textView_Chat->insertText(tail, {shown, 0});
  textView_Chat->setEditable(false);
}

// Sending and receiving.

void KQViewChatCtrl::onEnterKeyPress() { onSendMsg(btn_SendMsg); }

void KQViewChatCtrl::onShiftAndEnterKeyPress() { textView_Msg->insertText("\n"); }

bool KQViewChatCtrl::textShouldChange(NSTextView& view, NSRange range, const std::u16string& replacement) {
  // The transcript is not limited here: its changes come from loadMessage and trimTranscript,
  // which keep their own bounds.
  if (&view != textView_Msg.get()) return true;
  const std::u16string before = view.string().utf16();
  const unsigned long start = std::min<unsigned long>(range.location, before.size());
  const unsigned long length = std::min<unsigned long>(range.length, before.size() - start);
  // The bytes that remain once the selected text is replaced, so pasting over a selection gets the
  // room the selection frees. The range counts UTF-16 units but the limit counts UTF-8 bytes,
  // hence the conversion.
  const size_t kept = NSString::fromUTF16(before.substr(0, start) + before.substr(start + length))->utf8().size();
  const std::string added = NSString::fromUTF16(replacement)->utf8();
  if (kept + added.size() <= kMaxMessageBytes) return true;
  // Too long: what fits goes in instead, cut at a character boundary.
  const std::string fits = kept < kMaxMessageBytes ? cutToBytes(added, kMaxMessageBytes - kept) : std::string();
  if (!fits.empty()) {
    // Selecting the replaced range first makes the shortened text take its place. Should the
    // insertion ask this method again it passes, because kept plus fits is within the limit.
    view.setSelectedRange({start, length});
    view.insertText(fits);
  }
  // Refuses the original replacement; the part that fits is already in the input.
  return false;
}

void KQViewChatCtrl::onSendMsg(const Id&) {
  if (!isViewLoaded()) return;
  // Applies the limit once more, so it holds however the text came into the input.
  const std::string typed = cutToBytes(textView_Msg->stringValue(), kMaxMessageBytes);
  if (typed.empty()) return;
  auto entry = popBtn_ChatUser->selectedItem();
  // With no partner selected nothing is sent, and the typed text stays in the input.
  if (!entry) return;
  const int64_t target = entry->tag();
  const std::string title = entry->title();

  RoomUserInfoObj local, destination;
  if (auto* users = Users()) {
    users->getLocalUser(&local);
    users->getUser(uint64_t(target), &destination);
  }
  auto message = std::make_shared<ChatMsgInfoObj>();
  message->src_user_id = int64_t(local.dwUserID);
  message->src_real_user->user_type = 0;
  message->src_real_user->user_id = int64_t(local.dwUserID);
  message->src_real_user->display_name = NSMutableString::make(Nick(local));
  message->dst_user_id = target;
  message->msg = NSMutableString::make(typed);
  // Non-zero when the chosen partner last wrote on behalf of another user; that user's id then
  // travels in dst_real_user while dst_user_id stays the carrier's.
  const int64_t realUser = getRealUserID(target);
  // A partner who stands for a proxied user is answered through that user's record.
  if (destination.dwUserID == 0 || realUser != 0) {
    message->dst_real_user->user_type = kProxyUserType;
    message->dst_real_user->user_id = realUser;
    message->dst_real_user->display_name = NSMutableString::make(title);
  }
  auto action = roomAction ? roomAction() : [] {
    auto window = KQWndMainFrameCtrl::instance();
    return window ? window->meetingRoomActionAdaptor() : nullptr;
  }();
  if (action) action->ChatMsg(message.get());
  // OnChatMsg matches the echo by this pair, so it must hold the same target and text as the
  // message sent. Past 64 entries the oldest goes, which keeps echoes that never arrive from
  // piling up.
  m_awaitedEchoes.push_back({target, typed});
  while (m_awaitedEchoes.size() > kAwaitedEchoes) m_awaitedEchoes.pop_front();

  // The line appears without waiting for the room. The partner's name links to the menu tag, so a
  // click on it selects the same partner again.
  setUserChatMsg({lineTexts().me, false, 0}, {NSString::from(title)->utf16(), true, target}, NSString::from(typed)->utf16());
  loadMessage();
  textView_Msg->setString("");
}

int64_t KQViewChatCtrl::getRealUserID(int64_t userId) const {
  for (const auto& [carrier, real] : m_realUsers)
    if (carrier == userId) return real;
  return 0;
}

// Sorts a message into one of three cases: the echo of a line sent here, which is dropped; another
// line of the local user, shown as said by me; or someone else's, which also adds the sender to
// the partner menu.
void KQViewChatCtrl::OnChatMsg(const std::shared_ptr<ChatMsgInfoObj>& m) {
  if (!m) return;
  const bool proxiedSender = m->src_real_user && m->src_real_user->user_type == kProxyUserType;
  const bool proxiedReceiver = m->dst_real_user && m->dst_real_user->user_type == kProxyUserType;
  const int64_t s = proxiedSender ? m->src_real_user->user_id : m->src_user_id;
  const int64_t d = proxiedReceiver ? m->dst_real_user->user_id : m->dst_user_id;
  // Static because said is a reference and must outlive this statement when the message has no
  // text.
  static const std::u16string kNoText;
  const std::u16string& said = m->msg ? m->msg->utf16() : kNoText;

  auto* users = Users();
  const uint64_t localId = users ? users->getLocalUserID() : 0;
  // A carried message is not taken for our own even if the local user is its carrier, since its
  // words belong to the real sender.
  if (!proxiedSender && localId != 0 && uint64_t(m->src_user_id) == localId) {
    const std::string saidUtf8 = m->msg ? m->msg->utf8() : "";
    auto echo = std::find_if(m_awaitedEchoes.begin(), m_awaitedEchoes.end(),
                             [&](const auto& sent) { return sent.first == m->dst_user_id && sent.second == saidUtf8; });
    if (echo != m_awaitedEchoes.end()) {
      // Removes one entry per echo, so the same text sent twice to one partner waits for two
      // echoes.
      m_awaitedEchoes.erase(echo);
      return;
    }
    // Our own line that this panel did not send: said by me, to its partner.
    RoomUserInfoObj partner;
    if (users && d != 0) users->getUser(uint64_t(d), &partner);
    const Piece receiver = d != 0 ? Piece{NSString::from(Nick(partner))->utf16(), true, d}
                                  : Piece{lineTexts().everyone, true, 0};
    if (!isViewLoaded()) view();
    setUserChatMsg({lineTexts().me, false, 0}, receiver, said);
    scheduleLoad();
    keepMessage(m);
    return;
  }
  // The core's record itself: the sender's name, id and terminal are all a line needs.
  RoomUserInfo u;
  if (IUserManager* core = users ? users->userMgr() : nullptr) core->GetUser(uint32_t(s), &u);
  // A carried message shows the real user's name but keeps the carrier's id, which is what the
  // menu entry is tagged with. If 12 carries a message for 900, named Ann, the line shows Ann
  // linked to 12 and m_realUsers holds (12, 900); a reply to entry 12 then names 900 in
  // dst_real_user.
  if (proxiedSender || u.strNickName.empty()) {
    u.strNickName = m->src_real_user && m->src_real_user->display_name ? m->src_real_user->display_name->utf8() : "";
    u.dwUserID = uint32_t(m->src_user_id);
  }
  if (proxiedSender) {
    // The latest message of a carrying participant names the real user a reply goes to.
    auto kept = std::find_if(m_realUsers.begin(), m_realUsers.end(),
                             [&](const auto& pair) { return pair.first == m->src_user_id; });
    if (kept != m_realUsers.end()) kept->second = s;
    else m_realUsers.push_back({m->src_user_id, s});
  }
  const LineTexts& texts = lineTexts();
  const Piece receiver = d != 0 ? Piece{texts.me, false, 0} : Piece{texts.everyone, true, 0};
  // Has to precede addPartner, which does nothing until the view is loaded.
  if (!isViewLoaded()) view();
  addPartner(u.dwUserID, u.TerminalType, u.strNickName, false);
  setUserChatMsg({NSString::from(u.strNickName)->utf16(), true, int64_t(u.dwUserID)}, receiver, said);
  scheduleLoad();
  keepMessage(m);
}

void KQViewChatCtrl::OnSysMsg(const std::string& line) { setSystemMsg(line); }

// Partners.

void KQViewChatCtrl::addPopBtnMenuItemByUserInfo(const RoomUserInfoObj& user, bool isUserEnter) {
  addPartner(user.dwUserID, user.TerminalType, Nick(user), isUserEnter);
}

void KQViewChatCtrl::addPartner(uint64_t userId, int32_t terminalType, const std::string& nick, bool isUserEnter) {
  if (!isViewLoaded()) return;
  closeMenu();
  if (userId == kUnlistedUserId || terminalType == kUnlistedTerminal) return;
  auto menu = popBtn_ChatUser->menu();
  // Partners are told apart by id: two people may share a nickname.
  if (!isUserEnter && menu->itemWithTag(long(userId))) return;
  auto item = NSMenuItem::make(nick);
  item->setTag(long(userId));
  menu->addItem(item);
}

void KQViewChatCtrl::removePopBtnMenuItemByUserInfo(const RoomUserInfoObj& user) {
  if (!isViewLoaded()) return;
  closeMenu();
  auto menu = popBtn_ChatUser->menu();
  auto item = menu->itemWithTag(long(user.dwUserID));
  // Id 0 would find the All User entry, which no participant's departure may remove.
  if (!item || user.dwUserID == 0) return;
  // The selection moves away before the entry goes. If All User is absent too, nothing is selected
  // and onSendMsg sends nothing.
  if (popBtn_ChatUser->selectedItem() == item) popBtn_ChatUser->selectItem(allUserItem());
  menu->removeItem(item);
  if (!popBtn_ChatUser->selectedItem()) popBtn_ChatUser->selectItem(nullptr);
}

void KQViewChatCtrl::updatePopBtnMenuItemByUserInfo(const RoomUserInfoObj& user) {
  if (!isViewLoaded()) return;
  closeMenu();
  auto item = popBtn_ChatUser->menu()->itemWithTag(long(user.dwUserID));
  // The same guard as in removal: a record with id 0 must not rename All User.
  if (!item || user.dwUserID == 0) return;
  item->setTitle(Nick(user));
  if (popBtn_ChatUser->selectedItem() == item) popBtn_ChatUser->selectItem(item);
}

void KQViewChatCtrl::OnUserOnline(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (user) addPopBtnMenuItemByUserInfo(*user, false);
}

void KQViewChatCtrl::OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (user && user->bUserState == 0) addPopBtnMenuItemByUserInfo(*user, true);
}

void KQViewChatCtrl::OnUserLeave(uint64_t userId) {
  RoomUserInfoObj user;
  if (ReadUser(userId, user)) removePopBtnMenuItemByUserInfo(user);
}

void KQViewChatCtrl::OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (user) updatePopBtnMenuItemByUserInfo(*user);
}

void KQViewChatCtrl::OnUserGroupStateMsg(uint64_t userId, uint8_t bState) {
  RoomUserInfoObj user;
  if (!ReadUser(userId, user)) return;
  // State 2 takes the user off the list and any other value puts it back; passing false avoids a
  // second entry for someone already listed.
  if (bState == 2) removePopBtnMenuItemByUserInfo(user);
  else addPopBtnMenuItemByUserInfo(user, false);
}

void KQViewChatCtrl::chatWithUser(const RoomUserInfoObj& user) {
  if (!isViewLoaded()) view();
  // Comes before the selection, which can only find a tag that is in the menu.
  addPopBtnMenuItemByUserInfo(user, false);
  popBtn_ChatUser->selectItemWithTag(long(user.dwUserID));
  focusInput();
}

bool KQViewChatCtrl::textViewClickedOnLink(NSTextView&, const std::string& link, unsigned long) {
  const std::string header = kUrlHeader;
  // A link of another kind is reported as not handled. From here on the result is true even when
  // nothing happens, because the link is this panel's own.
  if (link.compare(0, header.size(), header) != 0) return false;
  int64_t id = -1;
  const char* first = link.data() + header.size();
  const char* last = link.data() + link.size();
  const auto [end, error] = std::from_chars(first, last, id);
  if (error != std::errc() || end != last || first == last) return true;
  auto item = popBtn_ChatUser->menu()->itemWithTag(long(id));
  if (!item) return true;
  // Everybody needs neither a user record nor the room's private chat switch, so this case is
  // settled before both are looked up.
  if (id == 0) {
    popBtn_ChatUser->selectItem(item);
    focusInput();
    return true;
  }
  RoomInfoObj room;
  ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&room);
  RoomUserInfoObj user;
  if (!ReadUser(uint64_t(id), user)) {
    // The manager has no record, but the menu still has an entry; its id and title are enough for
    // chatWithUser to select it.
    RoomUserInfoObj named;
    named.dwUserID = uint64_t(id);
    named.strNickName = NSMutableString::make(item->title());
    if (room.bEnableP2PChat) chatWithUser(named);
    return true;
  }
  if (room.bEnableP2PChat) chatWithUser(user);
  return true;
}

// Enabling.

void KQViewChatCtrl::applyEnabling(bool canType) {
  const ChatRights rights = ReadRights();
  textView_Msg->setEditable(canType);
  btn_SendMsg->setEnabled(canType);
  popBtn_ChatUser->setEnabled(rights.pri && rights.e);
}

void KQViewChatCtrl::setEnableChat(bool enable) {
  if (!isViewLoaded()) return;
  const ChatRights rights = ReadRights();
  applyEnabling((rights.pri || rights.pub) && rights.e && !m_localChatBanned);
  // The argument steers only the All User entry; the controls were set above from the rights just
  // read. Turning chat on restores and selects the entry, and turning it off removes it unless
  // both public and private rights remain.
  if (enable) {
    popBtn_ChatUser->selectItem(insertAllUserItem());
  } else if (auto all = allUserItem(); all && !(rights.pub && rights.pri && rights.e)) {
    popBtn_ChatUser->menu()->removeItem(all);
    if (!popBtn_ChatUser->selectedItem()) popBtn_ChatUser->selectItem(nullptr);
  }
}

void KQViewChatCtrl::setEnableP2PChat(bool enable) {
  if (!isViewLoaded()) return;
  const ChatRights rights = ReadRights();
  applyEnabling((rights.pri || rights.pub) && rights.e && !m_localChatBanned);
  // Only the loss of private chat while public chat remains goes further. The list is disabled by
  // then, so a private partner left selected could not be changed by the user; the selection moves
  // to All User.
  if (enable || !rights.e || !rights.pub) return;
  auto selected = popBtn_ChatUser->selectedItem();
  if (!selected || selected->tag() != 0) popBtn_ChatUser->selectItem(insertAllUserItem());
}

void KQViewChatCtrl::dealwithRoomEnablePubChat(bool enable) {
  closeMenu();
  setEnableChat(enable);
}

void KQViewChatCtrl::dealwithRoomEnableP2PChat(bool enable) {
  closeMenu();
  setEnableP2PChat(enable);
}

void KQViewChatCtrl::OnRoomEnableChat(bool enable) {
  closeMenu();
  setEnableChat(enable);
}

void KQViewChatCtrl::OnRoomEnablePubChat(bool enable) { dealwithRoomEnablePubChat(enable); }

void KQViewChatCtrl::OnRoomEnableP2PChat(bool enable) { dealwithRoomEnableP2PChat(enable); }

void KQViewChatCtrl::OnUserEnableChat(uint64_t userId, bool bEnableChat) {
  if (!isViewLoaded()) return;
  closeMenu();
  auto* users = Users();
  // The event names any participant, but only the local user's ban affects these controls.
  if (!users || userId != users->getLocalUserID()) return;
  // The room's ban holds until the room lifts it, whatever switches change meanwhile.
  m_localChatBanned = !bEnableChat;
  const ChatRights rights = ReadRights();
  // No separate test of e is needed, because pub and pri already include it.
  applyEnabling((rights.pri || rights.pub) && bEnableChat);
}

// The view.

void KQViewChatCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  if (state) view()->setHidden(state->IsHaveFullArea());
}

void KQViewChatCtrl::restoreFromPopWindow() {
  // Loads the view if that has not happened yet; view_ChatArea exists only afterwards.
  auto panel = view();
  view_ChatArea->removeFromSuperview();
  // Sized from the panel as it is now, not from kWidth and kHeight, since the panel may have been
  // resized while the area was away. The title strip stays free.
  view_ChatArea->setFrame(NSMakeRect(0, 0, panel->frame().size.width, panel->frame().size.height - kTitleHeight));
  panel->addSubview(view_ChatArea);
}

void KQViewChatCtrl::mouseMoved(const NSEvent& event) {
  // Moving the mouse over the panel counts as having read what is there.
  m_haveUnreadMessages = false;
  KQViewController::mouseMoved(event);
}
