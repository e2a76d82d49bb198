#pragma once
// The login fleet with its room server (confserver at `confserverPath`) and the
// client's meeting core, made once for the test program as the application starts its
// core once: repeated runs share them. Register it with
// ::testing::AddGlobalTestEnvironment; the tests reach both through fleet() and client().
// Also the join answers' helpers of the room start-up tests.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/bridges/adaptors/LoginNotifyForwarding.h"
#include "tests/support/FrontClient.h"
#include "tests/support/LoginFleet.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace testsupport {

class FleetClientEnvironment : public ::testing::Environment {
 public:
  explicit FleetClientEnvironment(std::string confserverPath) : m_confserverPath(std::move(confserverPath)) {}
  void SetUp() override {
    Fleet() = new LoginFleet();
    ASSERT_TRUE(fleet().Started());
    ASSERT_TRUE(fleet().StartRoomServer(m_confserverPath)) << fleet().RoomServerOutput();
    Client() = new FrontClient();
    ASSERT_TRUE(client().ok());
  }
  void TearDown() override {
    delete Client();
    Client() = nullptr;
    AfterClient();
    delete Fleet();
    Fleet() = nullptr;
  }
  static bool ready() { return Fleet() && Client() && Client()->ok(); }
  static LoginFleet& fleet() { return *Fleet(); }
  static FrontClient& client() { return *Client(); }

 protected:
  // What a program checks once the client went and before the fleet goes.
  virtual void AfterClient() {}

 private:
  static LoginFleet*& Fleet() {
    static LoginFleet* fleet = nullptr;
    return fleet;
  }
  static FrontClient*& Client() {
    static FrontClient* client = nullptr;
    return client;
  }
  std::string m_confserverPath;
};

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
