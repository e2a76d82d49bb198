// Big rooms on the main thread: a 5,000-user list entering through the in-meeting
// notify into a window that keeps every user object, and 100 permission events each
// re-asked by 50 observers (the rebuild, then five questions each). Beside the events,
// the same 50 handlers asking the same engine through GLib's g_signal_emit. Prints each
// time against a 16 ms frame, and our time over GLib's.
#include <glib-object.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/bridges/notifies/CMeetingRoomNotify.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/KQObjectAdditions.h"

namespace {

constexpr uint32_t kLocal = 1;
constexpr int kUsers = 5000;
constexpr int kEvents = 100;
constexpr int kObservers = 50;
constexpr double kFrameMs = 16.0;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct KeepingWindow final : NSObject, MeetingRoomStateDelegate {
  void OnUserEnter(Obj<RoomUserInfoObj> user) override { users.push_back(user); }
  std::vector<std::shared_ptr<RoomUserInfoObj>> users;
};

// The five questions an observer of the share controls asks.
int AskShare() {
  auto share = RolePermissionManager::shared().shareHelper();
  return share->enable() + share->whiteBoard() + share->screenShare() + share->meidaShareOther() + share->voteShare();
}

// The same five questions put to the engine straight.
int AskEngine(RolePermissionEngine& engine) {
  int yes = 0;
  for (uint32_t type : {30u, 29u, 37u, 35u, 51u}) yes += engine.CheckUserPermission(type, 0);
  return yes;
}

int g_answers = 0;

void OnGlibEvent(GObject*, gpointer engine) { g_answers += AskEngine(*static_cast<RolePermissionEngine*>(engine)); }

}  // namespace

int main() {
  RolePermissionEngine::InitRolePermissionStringTable();
  CConfDataContainer container;
  container.m_userMgr.SetLocalUserID(kLocal);
  RoomUserInfo me;
  me.dwUserID = kLocal;
  me.strRole = "me";
  container.m_userMgr.AddUser(me);
  auto* engine = new RolePermissionEngine;  // the container frees it
  engine->Init(&container);
  container.m_pRolePermissionEngine = engine;
  RoleInfo role{"me", {"Whiteboard", "CreateWhiteboard", "Appshare", "Mediashare", "Voteshare", "Chat"}};
  engine->UpdateInitCompleted(std::make_shared<RoleList>(RoleList{role}), std::make_shared<RolePermissionMap>());
  RolePermissionManager::shared().reset();

  // 5,000 users entering.
  std::vector<RoomUserInfo> users(kUsers);
  for (int i = 0; i < kUsers; ++i) {
    users[i].dwUserID = uint32_t(100 + i);
    users[i].strNickName = "user " + std::to_string(i);
  }
  auto window = std::make_shared<KeepingWindow>();
  window->users.reserve(kUsers);
  CMeetingRoomNotify notify;
  notify.delegate = window;
  const auto enterStart = Clock::now();
  notify.OnUserListEnter(users);
  const double enterMs = Ms(Clock::now() - enterStart);

  // 100 permission events, 50 observers each.
  std::vector<std::shared_ptr<NSObject>> owners;
  int answers = 0;
  for (int i = 0; i < kObservers; ++i) {
    owners.push_back(std::make_shared<NSObject>());
    kq_addObserverWithPermissions(owners.back(), SharePermissionHelper::mainVCShareNotifyName(),
                                  [&answers](const Id&, const NSNotification&) { answers += AskShare(); });
  }
  const auto eventsStart = Clock::now();
  for (int e = 0; e < kEvents; ++e) {
    RolePermissionManager::shared().postNotifyWithPermission("Whiteboard");
    NSRunLoop::runUntilIdle();
  }
  const double eventsMs = Ms(Clock::now() - eventsStart);

  // The same handlers through GLib's signal emission.
  const guint signal = g_signal_new("permission-changed", G_TYPE_OBJECT, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                                    nullptr, G_TYPE_NONE, 0);
  GObject* source = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  for (int i = 0; i < kObservers; ++i) g_signal_connect(source, "permission-changed", G_CALLBACK(OnGlibEvent), engine);
  const auto glibStart = Clock::now();
  for (int e = 0; e < kEvents; ++e) g_signal_emit(source, signal, 0);
  const double glibMs = Ms(Clock::now() - glibStart);
  g_object_unref(source);

  std::printf("user list enter: %d users kept in %.3f ms (%.2f of a %.0f ms frame)\n", int(window->users.size()),
              enterMs, enterMs / kFrameMs, kFrameMs);
  std::printf(
      "permission events: %d events x %d observers in %.3f ms, %.4f ms per event (%.3f of a frame), %d answers\n",
      kEvents, kObservers, eventsMs, eventsMs / kEvents, eventsMs / kEvents / kFrameMs, answers);
  std::printf("g_signal_emit peer: %.3f ms, %.4f ms per event (%.3f of a frame), %d answers\n", glibMs,
              glibMs / kEvents, glibMs / kEvents / kFrameMs, g_answers);
  std::printf("ratio ours/g_signal_emit per event: %.2f\n", eventsMs / glibMs);
  for (auto& owner : owners) NSNotificationCenter::defaultCenter().removeObserver(owner.get());
  return 0;
}
