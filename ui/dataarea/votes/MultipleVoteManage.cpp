/*
 * Keeps the list voteItems in step with two sources of events: the local editor's notification and
 * the room's notices. A vote enters the list as an editor or as a ballot, is found again by the
 * vote id that each controller carries in int_UserData, and leaves it through removeVoteItem. A
 * new controller is listed before the createVote or startVote callback tells the data area of it.
 * Once a ballot is open, the creator in its own record decides who may restart, stop or close it.
 */
#include "ui/dataarea/votes/MultipleVoteManage.h"

#include <algorithm>
#include <cinttypes>

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

const char* const kLocalStartVoteNotification = "LocalStartVote";
const char* const kLocalStartVoteInfoKey = "voteInfo";
const char* const kLocalStartVoteCanVoteKey = "LocalUserCanVote";
const char* const kLocalStartVoteUsersKey = "dstUserList";

namespace {

constexpr const char* kVoteErrorDomain = "com.tarnwell.vote";
constexpr int32_t kLayoutStandard = 1, kLayoutTrain = 2;

// Shared by every manager of the program; never reset.
uint64_t g_voteNameCounter = 0;

// Falls back to the key itself when no text is found, so callers never have to handle null.
std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

uint64_t LocalUserID() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data && data->userMgr ? data->userMgr->getLocalUserID() : 0;
}

// Reads the data manager's record of the user, where LocalUserID asks the conference's user
// manager; 0 without a record.
uint64_t MyUserId() {
  const auto& me = KQDataManager::shared().myUserInfo();
  return me ? static_cast<uint64_t>(me->userId) : 0;
}

// The most options any question of the record has.
size_t MostOptions(const VoteInfoObj& info) {
  // Takes the maximum, not the sum: questions with 3, 7 and 5 options give 7. Elements of another
  // type and questions without an option list leave it unchanged.
  size_t most = 0;
  if (!info.itemList) return 0;
  for (const Id& element : info.itemList->items())
    if (auto item = ns_cast<VoteItemObj>(element); item && item->optionList)
      most = std::max(most, item->optionList->count());
  return most;
}

}  // namespace

std::shared_ptr<MultipleVoteManage> MultipleVoteManage::make() {
  auto manager = std::make_shared<MultipleVoteManage>();
  // The block captures a weak reference because a strong one would keep the manager alive from its
  // own observer, and the destructor that removes that observer would never run.
  std::weak_ptr<MultipleVoteManage> weak = manager;
  manager->m_observer = NSNotificationCenter::defaultCenter().addObserverForName(
      kLocalStartVoteNotification, nullptr, nullptr, [weak](const NSNotification& note) {
        if (auto self = weak.lock()) self->localStartVote(note);
      });
  return manager;
}

MultipleVoteManage::~MultipleVoteManage() {
  // m_observer is null for a manager that was not built by make(), which then has nothing to
  // remove.
  if (m_observer) NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
}

std::optional<VoteError> MultipleVoteManage::createNewVoteWithError(uint64_t voteId) {
  // The limit counts ballots as well as editors: with 2 editors and 3 ballots open, another editor
  // is refused.
  if (voteItems.size() >= kMaxVoteTabs)
    return VoteError{kVoteErrorDomain, 0, Text("BroadcastmaxVotingNumber")};
  auto editor = KQViewMeetingDataItemCtrl::initWithNibName<KQEditVoteContentVC>(KQEditVoteContentVC::kNibName, nullptr);
  if (!editor) return VoteError{kVoteErrorDomain, 0, Text("BroadcastmaxVotingNumber")};
  editor->userID = MyUserId();
  // findItemCtrl matches on this field, so without it no later notice or local start would find
  // the tab.
  editor->int_UserData = voteId;
  editor->itemType = kItemTypeVote;
  editor->name = voteName();
  voteItems.push_back(editor);
  // Passes the stored name instead of calling voteName() again, which would use up another number.
  if (createVote) createVote(editor, voteId, editor->name);
  return std::nullopt;
}

// Hands on only the error's text and drops its domain and code; an empty result means that an
// editor opened.
std::string MultipleVoteManage::createNewVote(uint64_t voteId) {
  auto error = createNewVoteWithError(voteId);
  return error ? error->errorInfo : std::string();
}

std::string MultipleVoteManage::voteName() {
  // Incremented before use, so the program's first name ends in 1. Closing a tab does not free its
  // number.
  ++g_voteNameCounter;
  return Text("ElectronicVoting") + " " + std::to_string(g_voteNameCounter);
}

// Returns the first match in opening order. While localStartVote has both an editor and its new
// ballot listed under one id, that is the editor.
MultipleVoteManage::ItemRef MultipleVoteManage::findItemCtrl(uint64_t voteId) const {
  for (const auto& ctrl : voteItems)
    if (ctrl && ctrl->int_UserData == voteId) return ctrl;
  return nullptr;
}

// Compares controllers, not vote ids, so taking out an editor leaves the ballot of the same vote
// listed. A controller that is not in the list changes nothing.
void MultipleVoteManage::removeVoteItem(const ItemRef& ctrl) {
  voteItems.erase(std::remove(voteItems.begin(), voteItems.end(), ctrl), voteItems.end());
}

void MultipleVoteManage::localStartVote(const NSNotification& note) {
  const auto& userInfo = note.userInfo();
  if (!userInfo) return;
  auto info = ns_cast<VoteInfoObj>(userInfo->objectForKey(kLocalStartVoteInfoKey));
  if (!info) return;
  // A missing flag, or one that is no number, ends up as false in the call below.
  auto canVote = ns_cast<NSNumber>(userInfo->objectForKey(kLocalStartVoteCanVoteKey));
  std::vector<uint64_t> users;
  if (auto list = ns_cast<NSArray>(userInfo->objectForKey(kLocalStartVoteUsersKey)))
    for (const Id& element : list->items())
      if (auto number = ns_cast<NSNumber>(element)) users.push_back(static_cast<uint64_t>(number->integerValue()));
  // Every manager hears the notice; only the one holding the editor swaps it.
  auto editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(findItemCtrl(info->voteID));
  if (!editor) return;
  // The editor stays listed until this call returns, since its name and tab item pass to the
  // ballot and startVote receives it as the controller to replace.
  startVoteWith(editor, true, info, canVote && canVote->boolValue(), editor->item(), users);
  removeVoteItem(editor);
}

// Serves both the local start and a vote arriving from the room, where replaced may be null. It
// only adds the ballot; taking the replaced controller out of voteItems is left to others.
void MultipleVoteManage::startVoteWith(const ItemRef& replaced, bool isLocalVote, const std::shared_ptr<VoteInfoObj>& info,
                                       bool isCanVote, const std::shared_ptr<KQTabBarItemButton>& item,
                                       const std::vector<uint64_t>& dstUsers) {
  if (!info) return;
  auto ballot = KQViewMeetingDataItemCtrl::initWithNibName<KQReceiveVoteVC>(KQReceiveVoteVC::kNibName, nullptr);
  if (!ballot) return;
  ballot->setVoteInfo(info);
  ballot->setItem(item);
  ballot->int_UserData = info->voteID;
  ballot->itemType = kItemTypeVote;
  ballot->setIsCanVote(isCanVote);
  // A ballot carries the creator's id here, where a new editor carries the local user's.
  ballot->userID = info->creatorID;
  ballot->setDstUserList(dstUsers);
  voteItems.push_back(ballot);
  // voteName() runs only when no name is inherited, because each call advances the shared counter.
  // A vote edited locally as number 3 keeps 3 on its ballot.
  const std::string name = isLocalVote && replaced ? replaced->name : voteName();
  ballot->name = name;
  if (startVote) startVote(replaced, ballot, info->voteID, isLocalVote, name);
  BringDataAreaIntoView();
}

std::shared_ptr<RoomWndStateObj> MultipleVoteManage::WndStateShowingVote(const RoomWndStateObj& current) {
  if (current.layoutMode == kLayoutStandard || current.layoutMode == kLayoutTrain) return nullptr;
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(current);
  const auto& blocks = state->tabArea->dataBlockList;
  const int32_t selected = state->tabArea->userData;
  // The sign is tested before the cast, which would turn -1 into a huge index. With 3 blocks, 0 to
  // 2 pass; -1 or 3 skips the swap, yet the layout still changes below.
  if (selected >= 0 && blocks && static_cast<size_t>(selected) < blocks->count())
    if (auto block = ns_cast<DataBlockObj>(blocks->objectAtIndex(static_cast<size_t>(selected)))) {
      // The copied list shares its blocks with the current state, which stays as it is.
      auto vote = std::make_shared<DataBlockObj>();
      vote->copy(*block);
      vote->pollStateID = block->pollStateID;
      vote->dataType = kDataTypeVote;
      // Removing and inserting at the same index keeps the order, so userData still selects this
      // block: A, B, C with 1 selected becomes A, vote, C.
      blocks->removeObjectAtIndex(static_cast<size_t>(selected));
      blocks->insertObject(vote, static_cast<size_t>(selected));
    }
  state->layoutMode = kLayoutStandard;
  state->splitArea->userData = 0;
  return state;
}

void MultipleVoteManage::BringDataAreaIntoView() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return;
  auto window = KQWndMainFrameCtrl::instance();
  if (!window || !window->MainframeWndState) return;
  // A null answer means that the layout is already one of the two that need no change, so neither
  // the window nor its layout controller is told.
  auto state = WndStateShowingVote(*window->MainframeWndState);
  if (!state) return;
  window->meetingRoomWndStateChanged(state);
  if (window->wndCtrl_LayoutSet) window->wndCtrl_LayoutSet->setWndState(state);
}

// Writes *creator only when it returns true, so test the result before reading it. A null ctrl
// fails the cast and gives false, which lets callers pass findItemCtrl's result unchecked.
bool MultipleVoteManage::BallotCreator(const ItemRef& ctrl, uint64_t* creator) {
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(ctrl);
  if (!ballot || !ballot->voteInfo()) return false;
  *creator = ballot->voteInfo()->creatorID;
  return true;
}

size_t MultipleVoteManage::BallotsFrom(uint64_t creator) const {
  size_t count = 0;
  uint64_t held = 0;
  // held is compared only after BallotCreator succeeds; otherwise an editor would be counted by
  // the value left from the ballot before it.
  for (const auto& ctrl : voteItems) count += BallotCreator(ctrl, &held) && held == creator ? 1 : 0;
  return count;
}

void MultipleVoteManage::OnStartVote(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) {
  if (!info) return;
  // The host's own ballot came from its editor.
  if (info->creatorID == LocalUserID()) return;
  // A question with 20 options passes and one with 21 drops the whole vote. VoteItemView has
  // letters for exactly 20, A to T.
  if (MostOptions(*info) > kMaxOptions) {
    UiLogLine("MultipleVoteManage: vote %" PRIu64 " from %" PRIu64 " has a question of %zu options, opening nothing",
              info->voteID, srcUserId, MostOptions(*info));
    return;
  }
  auto found = findItemCtrl(info->voteID);
  uint64_t creator = 0;
  const bool open = BallotCreator(found, &creator);
  // Only the vote's creator starts or restarts it.
  const uint64_t expected = open ? creator : info->creatorID;
  if (srcUserId != expected) {
    UiLogLine("MultipleVoteManage: start of vote %" PRIu64 " from %" PRIu64 ", whose creator is %" PRIu64 ", dropped",
              info->voteID, srcUserId, expected);
    return;
  }
  // A creator holds at most as many open votes as one client lets its host edit: more
  // new ones from one participant would only fill this client with tabs.
  if (!open && BallotsFrom(srcUserId) >= kMaxVoteTabs) {
    // Reached when a creator with five open ballots starts a sixth vote; a restart of one of the
    // five gets past the test because open is true.
    UiLogLine("MultipleVoteManage: vote %" PRIu64 " from %" PRIu64 ", who has %zu open already, dropped", info->voteID,
              srcUserId, kMaxVoteTabs);
    return;
  }
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(found);
  if (ballot && ballot->voteInfo()->voteID == info->voteID) {
    // A restart goes to the ballot already listed, so no second controller is added for the vote.
    ballot->remoteUpdateVoteInfo(info);
  } else {
    // With isLocalVote false the ballot gets a newly drawn name. The voter list stays at its empty
    // default.
    startVoteWith(found, false, info, true, found ? found->item() : nullptr);
  }
  if (found) found->userID = MyUserId();
}

void MultipleVoteManage::OnStopVote(uint64_t srcUserId, uint64_t voteId) {
  auto found = findItemCtrl(voteId);
  if (!found) return;
  uint64_t creator = 0;
  // An editor fails BallotCreator as well, so a stop naming a vote that is still being edited is
  // dropped.
  if (!BallotCreator(found, &creator) || srcUserId != creator) {
    UiLogLine("MultipleVoteManage: stop of vote %" PRIu64 " from %" PRIu64 ", not its creator, dropped", voteId, srcUserId);
    return;
  }
  // The static cast holds because BallotCreator returned true only after a dynamic cast to the
  // same class.
  std::static_pointer_cast<KQReceiveVoteVC>(found)->stopVote(true);
}

void MultipleVoteManage::OnCloseVote(uint64_t srcUserId, uint64_t voteId) {
  auto found = findItemCtrl(voteId);
  uint64_t creator = 0;
  // Unlike a stop, a close for an unknown id goes on: closeVote then runs with a null controller.
  // The list itself is not changed here.
  if (found && (!BallotCreator(found, &creator) || srcUserId != creator)) {
    UiLogLine("MultipleVoteManage: close of vote %" PRIu64 " from %" PRIu64 ", not its creator, dropped", voteId, srcUserId);
    return;
  }
  if (closeVote) closeVote(found, voteId);
}

void MultipleVoteManage::OnBrdVoteResult(uint64_t, const std::shared_ptr<VoteInfoObj>&) {}

void MultipleVoteManage::OnVoteResult(uint64_t srcUserId, uint64_t voteId, bool giveUp,
                                      const std::shared_ptr<NSMutableArray>& result) {
  auto found = findItemCtrl(voteId);
  uint64_t creator = 0;
  // srcUserId is the voter here, not the creator as in the other notices, so it is not required to
  // match. Without an open ballot the answer is ignored.
  if (!BallotCreator(found, &creator)) return;
  // The creator's ballot counted its own answer already.
  if (srcUserId == creator) return;
  std::static_pointer_cast<KQReceiveVoteVC>(found)->updateVoteResult(srcUserId, giveUp, result);
}

void MultipleVoteManage::OnUserDataState(uint64_t, uint8_t dataState) {
  for (const auto& ctrl : voteItems)
    if (auto editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(ctrl)) editor->changeUserDataState(dataState == 2);
}
