/*
 * Checks how an application manager keeps one security type and one notify target per application
 * id and settles a client's offer against them. Registrations go in through RegisterApplication;
 * VerifySecurityType is then asked with lists of offered types. The verdict and the two outputs
 * are checked separately, because a refusal can still fill the outputs. Where the text or number
 * of log lines matters, a LogCapture collects them.
 */
#include <gtest/gtest.h>

#include "gantrel/sessionmanager/AppManager.h"
#include "LogCapture.h"

namespace {

// The queue id and queue message type are filler. The tests tell notifies apart by nMessage, which
// VerifySecurityType must hand back.
WBASE_NOTIFY NotifyWithMessage(uint32_t message) {
  WBASE_NOTIFY n;
  n.nNotifyMode = WBASE_NOTIFYMODE_MSGQUEUE;
  n.msgQueue.nQueueId = 42;
  n.msgQueue.nQueueMsgType = 1;
  n.nMessage = message;
  return n;
}

}  // namespace

TEST(AppManager, RegisterOnceWithAValidType) {
  LogCapture log;
  CAppManager apps;
  ASSERT_TRUE(apps.Start());
  const WBASE_NOTIFY n = NotifyWithMessage(500);
  EXPECT_EQ(apps.RegisterApplication(7, &n, 2), S_OK);
  EXPECT_EQ(apps.RegisterApplication(7, &n, 3), E_FAIL);
  EXPECT_TRUE(log.Contains("CAppManager::RegisterApplication, wApplicationID = 7, bSecurityType = 2.\n"));
  const size_t logged = log.records().size();
  EXPECT_EQ(apps.RegisterApplication(8, &n, 4), E_FAIL);
  EXPECT_EQ(apps.RegisterApplication(8, &n, 255), E_FAIL);
  EXPECT_EQ(log.records().size(), logged) << "an invalid type is refused without a log line";
  EXPECT_EQ(apps.RegisterApplication(8, nullptr, 1), E_POINTER);

  const uint8_t offer[] = {0, 1, 2, 3};
  uint8_t chosen = 9;
  WBASE_NOTIFY out;
  // The offer holds both 2 and 3, so the result tells which registration won: had the refused
  // second call replaced the entry, chosen would be 3.
  EXPECT_TRUE(apps.VerifySecurityType(7, 4, offer, &chosen, &out));
  EXPECT_EQ(chosen, 2) << "the first registration stays in force";
  EXPECT_EQ(out.nMessage, 500u);
  EXPECT_EQ(apps.UnregisterApplication(99), S_OK);
}

TEST(AppManager, NegotiationTakesTheRegisteredType) {
  struct Case {
    const char* name;
    uint16_t app;
    std::vector<uint8_t> offer;
    bool accepted;
    int chosen;  // -1: not written
  };
  const Case cases[] = {
      {"all four offered", 7, {0, 1, 2, 3}, true, 3},
      {"only 0 and 1 offered", 7, {0, 1}, false, 3},
      {"nothing offered", 7, {}, false, 3},
      {"registered type last", 7, {1, 3}, true, 3},
      {"unregistered id", 8, {0, 1, 2, 3}, false, -1},
  };
  CAppManager apps;
  const WBASE_NOTIFY n = NotifyWithMessage(77);
  ASSERT_EQ(apps.RegisterApplication(7, &n, 3), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registrable types are 0 to 3, so a 0xee still in place afterwards proves that the output was
    // not written.
    uint8_t chosen = 0xee;
    WBASE_NOTIFY out;
    out.nMessage = 0;
    EXPECT_EQ(apps.VerifySecurityType(c.app, uint32_t(c.offer.size()), c.offer.data(), &chosen, &out), c.accepted);
    // A registered id gets its type and notify even when the offer is refused; an unknown id
    // leaves both outputs alone.
    if (c.chosen < 0) {
      EXPECT_EQ(chosen, 0xee);
      EXPECT_EQ(out.nMessage, 0u);
    } else {
      EXPECT_EQ(chosen, c.chosen);
      EXPECT_EQ(out.nMessage, 77u);
    }
  }
}

TEST(AppManager, LogsTheMatchAndTheVerdict) {
  CAppManager apps;
  const WBASE_NOTIFY n = NotifyWithMessage(1);
  ASSERT_EQ(apps.RegisterApplication(5, &n, 1), S_OK);
  // Capture starts after the registration, which logs a line of its own and would upset the count
  // of three.
  LogCapture log;
  const uint8_t offer[] = {0, 1, 2};
  uint8_t chosen;
  WBASE_NOTIFY out;
  EXPECT_TRUE(apps.VerifySecurityType(5, 3, offer, &chosen, &out));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 3u) << "the search stops at the match";
  EXPECT_EQ(records[0].text, "Match client bSecurityTypes[0] = 0");
  EXPECT_EQ(records[1].text, "Match client bSecurityTypes[1] = 1");
  EXPECT_EQ(records[2].text, "Verify security type = 1, app id = 5, security count = 3.\n");
}

TEST(AppManager, UnregisterAndStopForget) {
  CAppManager apps;
  const WBASE_NOTIFY n = NotifyWithMessage(1);
  const uint8_t offer[] = {0, 1, 2, 3};
  uint8_t chosen;
  WBASE_NOTIFY out;
  ASSERT_EQ(apps.RegisterApplication(1, &n, 0), S_OK);
  ASSERT_EQ(apps.RegisterApplication(2, &n, 0), S_OK);
  EXPECT_EQ(apps.UnregisterApplication(1), S_OK);
  EXPECT_FALSE(apps.VerifySecurityType(1, 4, offer, &chosen, &out));
  EXPECT_EQ(apps.RegisterApplication(1, &n, 2), S_OK) << "the id is free again";
  apps.Stop();
  // Id 2 was not unregistered, so this refusal comes from Stop().
  EXPECT_FALSE(apps.VerifySecurityType(2, 4, offer, &chosen, &out));
}
