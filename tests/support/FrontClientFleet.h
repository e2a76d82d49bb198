#pragma once
// The login fleet with its room server (confserver, from the path given) and the
// client's meeting core (FrontClient), made once for a test program as the application
// starts its core once: repeated runs share them. At the end, the presence service must
// no longer hold the online manager the core's release freed. ResetRoad puts back what a
// road changed: the link and last-user defaults, the gateway login off and the centre's
// feature and update endpoints as the address list, and no one logged in.
// Threads: the test's main thread.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FrontClient.h"
#include "tests/support/LoginFleet.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"

namespace testsupport {

class FrontClientFleet : public ::testing::Environment {
 public:
  explicit FrontClientFleet(std::string confserverPath) : m_confserver(std::move(confserverPath)) {}
  void SetUp() override {
    fleet = new LoginFleet();
    ASSERT_TRUE(fleet->Started());
    ASSERT_TRUE(fleet->StartRoomServer(m_confserver)) << fleet->RoomServerOutput();
    client = new FrontClient();
    ASSERT_TRUE(client->ok());
  }
  void TearDown() override {
    delete client;
    client = nullptr;
    EXPECT_EQ(PaasOnlineManager::instance().paasOnline(), nullptr);
    delete fleet;
    fleet = nullptr;
  }

  static void ResetRoad() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const char* key : {"openByLink", "configLastUserID", "configLastUserName"}) defaults.removeObjectForKey(key);
    fleet->SetNetworkFeatures({{"jwp.login.enable", "False"}});
    fleet->SetAddresses(CentreAddresses());
    KQDataManager::shared().setIsLogin(false);
  }
  static std::vector<std::pair<std::string, std::string>> CentreAddresses() {
    return {{"CONFIG_QUERY_NETFEATURES", fleet->CentreUrl() + "/features/network"},
            {"CONFIG_QUERY_LOCALFEATURES", fleet->CentreUrl() + "/features/local"},
            {"ANALYSIS_CHECK_UPDATE", fleet->CentreUrl() + "/update"}};
  }

  static inline LoginFleet* fleet = nullptr;
  static inline FrontClient* client = nullptr;

 private:
  std::string m_confserver;
};

}  // namespace testsupport
