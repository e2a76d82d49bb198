// The data area's vote tabs: the vote manager it owns, the tab an editor or a ballot
// opens, the swap of an editor for its ballot in the same tab, and a vote tab's close.
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"

#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// A vote tab names no member: losing the right to share leaves it open.
constexpr int32_t kVoteTabUserId = 0;

}  // namespace

IMultipleVoteManage* KQViewMeetingDataAreaCtrl::voteManager() { return m_destroyed ? nullptr : m_voteManager.get(); }

void KQViewMeetingDataAreaCtrl::InstallVoteManager() {
  m_voteManager = MultipleVoteManage::make();
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  m_voteManager->createVote = [weak](const std::shared_ptr<KQEditVoteContentVC>& editor, uint64_t voteId,
                                     const std::string& name) {
    auto self = weak.lock();
    if (!self || self->m_destroyed || !editor) return;
    self->ShowDataAreaForVote();
    self->addVoteView(editor, voteId, name);
  };
  m_voteManager->startVote = [weak](const ItemRef& replaced, const std::shared_ptr<KQReceiveVoteVC>& ballot, uint64_t voteId,
                                    bool isLocalVote, const std::string& name) {
    auto self = weak.lock();
    if (!self || self->m_destroyed || !ballot) return;
    if (replaced && isLocalVote) return self->ReplaceVoteView(replaced, ballot);
    self->addVoteView(ballot, voteId, name);
  };
  m_voteManager->closeVote = [weak](const ItemRef& ctrl, uint64_t voteId) {
    if (auto self = weak.lock(); self && !self->m_destroyed) self->CloseVoteTab(ctrl, voteId);
  };
}

void KQViewMeetingDataAreaCtrl::CloseVoteTab(const ItemRef& ctrl, uint64_t voteId) {
  if (closeVote) return closeVote(ctrl, voteId);
  CloseVoteView(ctrl, voteId);
}

void KQViewMeetingDataAreaCtrl::ShowDataAreaForVote() {
  auto window = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
  if (!window || !window->MainframeWndState) return;
  auto& state = window->MainframeWndState;
  if (state->layoutMode == 1 || state->layoutMode == 2) return;
  state->layoutMode = 1;
  window->meetingRoomWndStateChanged(state);
  if (window->wndCtrl_LayoutSet) window->wndCtrl_LayoutSet->setWndState(state);
}

void KQViewMeetingDataAreaCtrl::addVoteView(const ItemRef& ctrl, uint64_t voteId, const std::string& name) {
  auto tab = addMeetingDataItem(ctrl, name, kDataTypeVote, voteId, kVoteTabUserId);
  if (!tab) return;
  m_tabBar->selectItem(tab->itemID());
}

void KQViewMeetingDataAreaCtrl::ReplaceVoteView(const ItemRef& replaced, const ItemRef& ballot) {
  int64_t key = 0;
  for (const auto& [id, ctrl] : m_ctrls)
    if (ctrl == replaced) {
      key = id;
      break;
    }
  if (replaced->isViewLoaded()) replaced->view()->removeFromSuperview();
  if (key == 0) return;
  SetCtrl(key, ballot);
  auto content = ballot->view();
  content->setHidden(true);
  content->setFrame(view_BottomArea->bounds());
  content->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  view_BottomArea->addSubview(content);
  // The tab was the editor's and is selected already: show the ballot in its place.
  if (m_tabBar->getSelectedItemID() == key) content->setHidden(false);
  m_tabBar->selectItem(key);
}

void KQViewMeetingDataAreaCtrl::CloseVoteView(const ItemRef& ctrl, uint64_t) {
  if (!ctrl) return;
  if (m_voteManager) m_voteManager->removeVoteItem(ctrl);
  if (ctrl->isViewLoaded()) ctrl->view()->removeFromSuperview();
  if (auto editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(ctrl)) editor->closeUserListWindow();
  for (const auto& [id, held] : m_ctrls)
    if (held == ctrl) {
      // By the tab's own id: a share tab may carry the vote's number as its user data.
      RemoveItem(id, false);
      break;
    }
}
