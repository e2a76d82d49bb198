#pragma once
// The login fleet with its room server (confserver, from the path given) and the
// client's meeting core (FrontClient), made once for a test program as the application
// starts its core once: repeated runs share them. At the end, the presence service must
// no longer hold the online manager the core's release freed. ResetRoad puts back what a
// road changed: the link and last-user defaults, the gateway login off and the centre's
// feature and update endpoints as the address list, and no one logged in. Also the
// join answers' helpers of the room start-up tests.
// Threads: the test's main thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FrontClient.h"
#include "tests/support/LoginFleet.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/bridges/adaptors/LoginNotifyForwarding.h"  // NSInteger
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace testsupport {

class FrontClientFleet : public ::testing::Environment {
 public:
  // `edit`, when given, changes the room script as LoginFleet::StartRoomServer's does.
  explicit FrontClientFleet(std::string confserverPath, std::function<std::string(const std::string&)> edit = {})
      : m_confserver(std::move(confserverPath)), m_edit(std::move(edit)) {}
  void SetUp() override {
    fleet = new LoginFleet();
    ASSERT_TRUE(fleet->Started());
    ASSERT_TRUE(fleet->StartRoomServer(m_confserver, false, m_edit)) << fleet->RoomServerOutput();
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
  std::function<std::string(const std::string&)> m_edit;
};

// Adds the fleet to the test program once, from whichever of its files is built into it:
// a stage may build only some of a suite's files.
inline bool RegisterFrontClientFleet(const std::string& confserverPath,
                                     std::function<std::string(const std::string&)> edit = {}) {
  static const bool registered =
      (::testing::AddGlobalTestEnvironment(new FrontClientFleet(confserverPath, std::move(edit))), true);
  return registered;
}

// The join answers (code, text) of a room start-up.
using JoinAnswers = std::vector<std::pair<NSInteger, std::string>>;

// The codes other than progress (0), in order.
inline std::vector<NSInteger> JoinCodesBut0(const JoinAnswers& answers) {
  std::vector<NSInteger> codes;
  for (const auto& [code, text] : answers)
    if (code != 0) codes.push_back(code);
  return codes;
}

// The interface text of `key`; the key itself when there is none.
inline std::string InterfaceText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace testsupport
