#pragma once
// An incoming call: a window of its own at level 25 with the inviter's name, an accept
// and a refuse button, and a closing timer. Accepting enters the invitation's meeting
// with join type 1, answers it, and closes this and every other call window, each of
// those answered as refused; refusing answers and closes this one. The window closes by
// itself after kAutoCloseMs (answered as refused, as its close button does) and, without
// an answer, when the application reaches step 1, 3 or 4 or its inviter withdraws the
// invitation. Accepting when no room can be entered (no room in the invitation, a
// meeting or the start-up window open, the network down) tells the user and answers
// nothing as accepted. The name shown is the one this client knows for the presence
// server's inviter id, never another id's payload name; with none it stays one space.
// Answers go through the presence service's UserOnlineAdaptor. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSRunLoop.h"
#include "ui/bridges/objects/BLInviteModel.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/BLWindow.h"

class KQCallViewController : public BLViewController {
 public:
  static constexpr long kWindowLevel = 25;
  static constexpr uint32_t kAutoCloseMs = 60000;
  static constexpr double kWidth = 400, kHeight = 140;

  static std::shared_ptr<KQCallViewController> showCallViewWitnFame(NSRect frame,
                                                                     const std::shared_ptr<BLInviteModel>& inviteModel);
  ~KQCallViewController() override;
  // Level 25, key and in front; the closing timer starts.
  void showCallView();

  void setupUI() override;
  const std::shared_ptr<BLInviteModel>& inviteModel() const { return m_inviteModel; }
  void setInviteModel(const std::shared_ptr<BLInviteModel>& model);
  std::shared_ptr<BLWindow> window() const;
  void acceptBtnAction();
  void refuseBtnAction();
  // Answers the invitation as refused, without closing the window.
  void refuseInvite();
  void closeWindow();
  void windowCloseAction() override;
  bool performAction(const std::string& action, const Id& sender) override;

  const std::shared_ptr<BLLabel>& nameLab() const { return m_nameLab; }
  const std::shared_ptr<BLLabel>& tipsLab() const { return m_tipsLab; }
  const std::shared_ptr<BLButton>& acceptBtn() const { return m_acceptBtn; }
  const std::shared_ptr<BLButton>& refuseBtn() const { return m_refuseBtn; }

 private:
  void startTimer();
  void observeSteps();
  void observeWithdrawal();
  bool answer(bool accept);
  void refuseAcceptance(KQTools::RoomEntryRefusal refusal);

  std::shared_ptr<BLInviteModel> m_inviteModel;
  std::shared_ptr<NSTimer> m_timer;
  std::shared_ptr<BLLabel> m_nameLab, m_tipsLab;
  std::shared_ptr<BLButton> m_acceptBtn, m_refuseBtn;
  bool m_closed = false;
};
