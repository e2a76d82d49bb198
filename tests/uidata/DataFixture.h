#pragma once
// What the web data tests share: the front-server stand-in with the manager signed in
// (the REST client is process-wide, so the suite signs in once), the cache over a
// database of the test's own, user 1234, the front services and the route to the
// probe address as the test sets them, a key window for the overlay, and the presence
// fake behind the process's presence bridge.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/reachability/Reachability.h"
#include "tests/support/FakeUserOnline.h"
#include "tests/support/FrontDataRoutes.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"

namespace datatest {

constexpr uint32_t kWaitMs = 20000;
// A load of a hundred pages or more, on a slow or loaded machine.
constexpr uint32_t kLongWaitMs = 120000;
constexpr int64_t kUser = 1234;
inline const std::string kOk = "{\"resCode\":1,\"resMessage\":\"ok\"}";

// Every callback of one call, in order: "success N" (N items of a list, or -1 for
// another result), "cache N", "failure CODE". A call still running when the test ends
// (a failed wait) reports nothing once this is gone. Main thread only.
struct Outcomes {
  Outcomes() = default;
  ~Outcomes() { *m_alive = false; }
  Outcomes(const Outcomes&) = delete;
  Outcomes& operator=(const Outcomes&) = delete;
  std::vector<std::string> lines;
  Id last;
  BLNetSuccessBlock Success();
  BLNetFailedBlock Failure();
  size_t Count(const std::string& prefix) const;

 private:
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Counts the posts of a notification while it lives.
class PostCounter {
 public:
  explicit PostCounter(const std::string& name);
  ~PostCounter();
  int count = 0;
  Id lastObject;

 private:
  Id m_token;
};

using testsupport::PageOf;
inline testsupport::HttpScriptedReply Json(const std::string& body, int delayMs = 0) {
  return testsupport::JsonReply(body, delayMs);
}
// Requests the stand-in recorded under the route.
size_t RequestsTo(const std::string& key);
std::vector<testsupport::HttpRecordedRequest> RequestsOf(const std::string& key);

class DataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Lets late replies arrive, in real time, with the virtual clock held.
  static void Settle(uint32_t ms = 300) { NSRunLoop::runUntil([] { return false; }, ms); }
  static bool WaitFor(const std::function<bool()>& done, uint32_t ms = kWaitMs) { return NSRunLoop::runUntil(done, ms); }
  static void SetNetwork(bool reachable);
 public:
  static testsupport::FrontServerStandIn* Server() { return server; }

 protected:
  // Rows of a table through the sqlite3 program ("" when it fails).
  static std::string Sqlite(const std::string& sql);

  static testsupport::TempHome* home;
  static testsupport::TempDir* bundle;
  static testsupport::FrontServerStandIn* server;
  static std::shared_ptr<platform::FakeReachabilityBackend> reach;
  static testsupport::FakeFrontServices* front;
  static testsupport::FakeSignedInUser* user;
  static ObjectTableStore* store;
  static std::shared_ptr<NSWindow> keyWindow;
  static testsupport::FakeUserOnline* presence;
  static std::shared_ptr<PaasOnlineManager> presenceBridge;
  static UserOnlineAdaptor* presenceAdaptor;
};

}  // namespace datatest
