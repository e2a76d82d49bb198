#pragma once
// The start of every test of the signed-in user interface: a front-server stand-in that
// knows alice, the process's front manager started on the test framework against it,
// and alice signed in. Header only; the test links ui_front, corva_frontserver and
// corva_testframework. Main thread (the run loop's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFramework.h"
#include "ui/app/front/MeetingFrontManager.h"

namespace testsupport {

inline constexpr const char* kFrontUser = "alice";
inline constexpr const char* kFrontPassword = "alice-password-1";

// Gives `reply` as the body of every route but the token's.
inline void AnswerEveryRoute(FrontServerStandIn& server, const std::string& reply) {
  for (const char* key : meetingmanager::kInterfaceKeys)
    if (std::string(key) != "OAUTH_GET_TOKEN") server.OnRoute(key, {200, {}, reply});
}

// Makes the stand-in (*server, the caller's to delete), writes its configuration into
// bundle/meetingMgrCfg.xml, lets `prepare` script it, then starts the front manager and
// signs alice in within waitMs. CORVA_UI_RESOURCES must point at `bundle` already.
inline testing::AssertionResult StartSignedInFront(const std::string& bundle, uint32_t waitMs,
                                                   FrontServerStandIn** server,
                                                   const std::function<void(FrontServerStandIn&)>& prepare = {}) {
  FrontStandInOptions options;
  options.users = {{kFrontUser, kFrontPassword}};
  *server = new FrontServerStandIn(options);
  if (!(*server)->Started()) return testing::AssertionFailure() << "the front-server stand-in did not start";
  (*server)->WriteConfig(bundle + "/meetingMgrCfg.xml");
  if (prepare) prepare(**server);
  MeetingFrontManager::setComponentFactory(Framework());
  auto manager = MeetingFrontManager::instance();
  manager->initMeetingManager();
  if (!manager->meetingManager().GetMeetingFrontManager())
    return testing::AssertionFailure() << "the REST client did not start";
  bool signedIn = false;
  if (manager->accessUser(kFrontUser, kFrontPassword, "password",
                          [&](NSInteger, bool success) { signedIn = success; }) == 0)
    return testing::AssertionFailure() << "the sign-in was not sent";
  if (!NSRunLoop::runUntil([&] { return signedIn; }, waitMs))
    return testing::AssertionFailure() << "alice was not signed in";
  return testing::AssertionSuccess();
}

// Ends a suite that StartSignedInFront began: the front manager released,
// CORVA_UI_RESOURCES cleared, the stand-in deleted, then the suite's bundle and home.
inline void StopSignedInFront(FrontServerStandIn** server, TempDir** bundle, TempHome** home) {
  MeetingFrontManager::instance()->releaseMeetingFrontManager();
  ::unsetenv("CORVA_UI_RESOURCES");
  delete *server;
  delete *bundle;
  delete *home;
  *server = nullptr;
  *bundle = nullptr;
  *home = nullptr;
}

}  // namespace testsupport
