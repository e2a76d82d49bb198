/*
 * Turns each presence notification into one line of text and sets up a user-online object whose
 * notifications are recorded that way. PresenceRig starts the manager, signs in if asked, fetches
 * the object and registers the recorder. From then on the On... methods format their arguments and
 * pass the line to Add, which stores it under the recorder's lock, since notifications can come
 * from connection threads while a test reads. Terminal and Entry build the input that tests feed
 * to the fake connection.
 */
#include "tests/onlinemanager/PresenceFixture.h"

namespace onlinetest {

namespace {

// {5,6} becomes "5,6" and an empty list becomes "", so a change without users reads
// "OnUserStatusChanged()".
std::string Ids(const std::vector<uint32_t>& ids) {
  std::string text;
  for (uint32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

}  // namespace

void UserNotifyRecorder::Add(std::string line) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lines.push_back(std::move(line));
}

std::vector<std::string> UserNotifyRecorder::Lines() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Returns a copy made under the lock, so the caller can compare it while other threads go on
  // adding.
  return m_lines;
}

void UserNotifyRecorder::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lines.clear();
}

void UserNotifyRecorder::OnUserStatusChanged(const std::vector<uint32_t>& userIds) {
  Add("OnUserStatusChanged(" + Ids(userIds) + ")");
}

void UserNotifyRecorder::OnRefreshUserStatusFinished(uint32_t requestId, int32_t error) {
  Add("OnRefreshUserStatusFinished(" + std::to_string(requestId) + "," + std::to_string(error) + ")");
}

void UserNotifyRecorder::OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const onlinemanager::InviteData& data) {
  Add("OnInviteIncome(" + std::to_string(inviterId) + "," + std::to_string(inviteId) +
      ",inviter=" + std::to_string(data.inviter.userID) + ")");
}

void UserNotifyRecorder::OnInviteAccepted(uint32_t userId, uint32_t inviteId) {
  Add("OnInviteAccepted(" + std::to_string(userId) + "," + std::to_string(inviteId) + ")");
}

void UserNotifyRecorder::OnInviteRejected(uint32_t userId, uint32_t inviteId, int32_t reason) {
  Add("OnInviteRejected(" + std::to_string(userId) + "," + std::to_string(inviteId) + "," + std::to_string(reason) +
      ")");
}

void UserNotifyRecorder::OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) {
  Add("OnAbandonInvite(" + std::to_string(userId) + "," + std::to_string(inviteId) + "," + std::to_string(reason) +
      ")");
}

void UserNotifyRecorder::OnQueryUserStatus(const onlinemanager::UserOnlineInfo& info) {
  Add("OnQueryUserStatus(" + std::to_string(info.userId) + "," + std::to_string(info.status) + ")");
}

PresenceRig::PresenceRig(bool signIn) {
  rig.Start();
  if (signIn) rig.SignIn();
  // On failure imp stays null, which is why tests assert on imp before they use the rig.
  if (rig.Paas()->GetUserOnline(&user) != 0 || !user) return;
  imp = dynamic_cast<onlinemanager::UserOnlineImp*>(user);
  // Registered after the sign-in, so notifications delivered before this point are not in the
  // recorder.
  user->AddNotify(&notify);
}

PresenceRig::~PresenceRig() {
  // The recorder is declared after the rig and is destroyed before it, so it has to be
  // unregistered while both still exist.
  if (user) user->RemoveNotify(&notify);
}

sonvix::JwpUserState Terminal(const char* mutex, int32_t status, const char* custom, const char* extend) {
  sonvix::JwpUserState state;
  state.mutexType = mutex;
  state.online = status;
  state.customState = custom;
  state.extendInfo = extend;
  return state;
}

sonvix::JwpUserEntry Entry(const char* userId, const std::vector<sonvix::JwpUserState>& states) {
  sonvix::JwpUserEntry entry;
  entry.userId = userId;
  entry.states = states;
  return entry;
}

}  // namespace onlinetest
