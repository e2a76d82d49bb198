/*
 * Signs in to presence and lets typed commands answer the invitations that arrive.
 * InstallCallWindows puts a PresenceRoomEntry in place of the front services and the meeting data
 * store, then listens for invitation notifications and opens a call window for each.
 * WatchCallWindows compares the open windows with those of its last look and prints the
 * difference. CallCommand clicks a button in the newest window; accepting leads back to
 * PresenceRoomEntry, which caches the room's login. UninstallCallWindows takes it down and must
 * run before the services are used by anything else.
 */
#include "tools/meetingui/CallCommands.h"

#include <map>
#include <memory>

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/StartupFrontService.h"
#include "tools/common/PrintLine.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/objects/BLInviteModel.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/calls/KQCallViewController.h"
#include "ui/home/calls/KQCallViewManager.h"

namespace meetingui {
namespace {

using tools::PrintLine;

// An accepted invitation's room, entered as the tool enters --room: at the room server
// of the tool's link, with the join type the call window asked for.
class PresenceRoomEntry final : public IFrontServices, public IMeetingDataStore {
 public:
  PresenceRoomEntry(std::string link, std::string user) : m_link(std::move(link)), m_user(std::move(user)) {}
  bool isEnableNetwork() override { return true; }
  void saveLoginParam2Cache(const Id&) override {}
  bool isSupportOnline() override { return true; }
  int kq_JWPNetworkFeatureType() override { return 0; }
  void releaseMeetingFrontManager() override {}
  Id loginParamForJoin(const JoinLoginFields& fields) override {
    // The join type arrives here, before the room does, and is kept for setCurrentRoomInfo. The
    // caller gets an empty object in place of real login parameters.
    m_joinType = fields.nJoinType;
    return std::make_shared<NSObject>();
  }
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override {
    if (!room || !testsupport::StartupFrontService::cacheRoomLogin(m_link, uint32_t(room->dwRoomID), m_user, "")) return;
    IConfDataContainer* container = IConfDataContainer::GetInstance();
    LoginParam login;
    // The login just cached is read back and stored again with the join type changed, so its other
    // fields stay as cacheRoomLogin set them.
    container->GetLoginInfoFromCache(&login);
    login.nJoinType = m_joinType;
    container->SetLoginInfoToCache(login);
    PrintLine("call entering %u join type %d", uint32_t(room->dwRoomID), m_joinType);
  }

 private:
  std::string m_link, m_user;
  int m_joinType = 0;
};

struct CallState {
  // UiServices is given bare pointers to this object, so it must outlive their use; they are
  // cleared before it is destroyed.
  std::unique_ptr<PresenceRoomEntry> entry;
  Id inviteToken;
  // Weak, so that remembering a window for the next comparison does not keep it alive after it
  // closes.
  std::map<uint32_t, std::weak_ptr<KQCallViewController>> open;  // by invitation id
};

CallState& State() {
  static CallState* state = new CallState;  // lives for the process: the windows may outlive main's scope
  return *state;
}

}  // namespace

bool InstallCallWindows(const std::string& presenceLink, uint32_t userId, const std::string& roomLink,
                        const std::string& user) {
  // The services and the observer are set before the sign-in, so an invitation that comes right
  // after it finds them ready. When this returns false they remain in place until
  // UninstallCallWindows.
  auto& state = State();
  state.entry = std::make_unique<PresenceRoomEntry>(roomLink, user);
  UiServices::setFrontServices(state.entry.get());
  UiServices::setMeetingDataStore(state.entry.get());
  // As the home window does: each invitation goes to the call windows.
  state.inviteToken = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationPassUserInvite, nullptr, nullptr, [](const NSNotification& note) {
        if (auto model = ns_cast<BLInviteModel>(note.object())) KQCallViewManager::showCallViewWithModel(model);
        WatchCallWindows();
      });
  onlinemanager::PaasLoginParam login;
  login.userId = userId;
  login.companyId = 1;
  login.mutexTerminal = "MAC";
  login.terminalType = 3;
  login.deviceId = "meetingui-" + std::to_string(userId);
  login.appId = "meetingui";
  login.token = "meetingui";
  login.serverAddrLink = presenceLink;
  PaasOnlineManager::instance().loginPaasOnline(login);
  if (!PaasOnlineManager::instance().paasOnline()) return false;
  PrintLine("presence %u signing in", userId);
  return true;
}

// The result is a comparison by invitation id. With 7 open at the last look and 9 open now, it
// prints "call closed 7" and then the ring line for 9; a second look without change prints
// nothing. Windows without an invitation are left out.
void WatchCallWindows() {
  auto& state = State();
  std::map<uint32_t, std::weak_ptr<KQCallViewController>> now;
  for (const auto& call : KQCallViewManager::shared().callViews())
    if (call->inviteModel()) now[call->inviteModel()->inviteId] = call;
  for (const auto& [invite, call] : state.open)
    if (!now.count(invite)) PrintLine("call closed %u", invite);
  for (const auto& [invite, weak] : now) {
    if (state.open.count(invite)) continue;
    // The window is still held by the manager's list, from which this map was filled a moment ago,
    // so the lock yields it.
    auto call = weak.lock();
    PrintLine("call ring %u %s", call->inviteModel()->inviterUserId, call->nameLab()->stringValue().c_str());
  }
  state.open = std::move(now);
}

std::vector<std::pair<uint32_t, std::shared_ptr<NSWindow>>> CallWindows() {
  std::vector<std::pair<uint32_t, std::shared_ptr<NSWindow>>> out;
  for (const auto& call : KQCallViewManager::shared().callViews())
    if (call && call->inviteModel() && call->window()) out.emplace_back(call->inviteModel()->inviteId, call->window());
  return out;
}

bool CallCommand(const std::string& verb, const std::string& rest) {
  if (verb != "call") return false;
  auto& views = KQCallViewManager::shared().callViews();
  if (views.empty()) return PrintLine("call none"), true;
  // The pointer is copied, not referenced: a click may close the window and take it out of the
  // list, and the copy keeps it alive until the click returns.
  auto newest = views.back();
  if (rest == "accept") newest->acceptBtn()->performClick();
  else if (rest == "refuse") newest->refuseBtn()->performClick();
  else PrintLine("FAIL call takes accept or refuse: %s", rest.c_str());
  // A look right after the click prints a window that closed at once along with the command that
  // closed it.
  WatchCallWindows();
  return true;
}

void UninstallCallWindows() {
  auto& state = State();
  // Works on a copy of the list, since closing a window may remove it from the manager's own list
  // during the loop.
  for (const auto& call : std::vector<std::shared_ptr<KQCallViewController>>(KQCallViewManager::shared().callViews()))
    call->closeWindow();
  if (state.inviteToken) NSNotificationCenter::defaultCenter().removeObserver(state.inviteToken.get());
  // Clearing the token lets this function run twice, or without an earlier install, with no second
  // removal.
  state.inviteToken = nullptr;
  // The shared pointers to the services are cleared first, then the object goes, so no one is left
  // with a pointer to freed memory.
  if (state.entry) {
    UiServices::setFrontServices(nullptr);
    UiServices::setMeetingDataStore(nullptr);
  }
  state.entry.reset();
}

}  // namespace meetingui
