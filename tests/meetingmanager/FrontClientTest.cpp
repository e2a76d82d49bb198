// The REST client against the front-server stand-in: oauthlib's token endpoints and
// REST routes that accept a bearer token only while it is active.
#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingFrontManager.h"
#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/CRequestTaskImp.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "clientcommon/WebRequest/jwutil.h"
#include "platform/clock.h"
#include "platform/main_loop.h"
#include "tests/support/FreePort.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using meetingmanager::CMeetingMgrDataContainer;
using meetingmanager::CMeetingMgrRequestProcess;
using meetingmanager::CMeetingMgrTokenManager;
using meetingmanager::RequestTaskRegistry;
using meetingmanager::RespondInfo;

constexpr uint32_t kWaitMs = 10000;
// The longest a send pass is held for replies to line up behind it.
constexpr uint32_t kHoldMs = 5000;
const std::string kOddUser = "a b&+~\xC3\xA9";         // space, "&", "+", "~", "é"
const std::string kOddPassword = "p&= +~\xC3\xA9-pw";  // and "=" too
const std::string kRoute = "INTERFACE_QUERY_USERINFO";
const std::string kOtherRoute = "INTERFACE_QUERY_MOBILECODE";

// The process's CPU time and the wall time, in ms.
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}
double WallMs() { return platform::MonotonicUs() / 1e3; }

struct Delivery {
  uint32_t taskId = 0;
  int32_t resCode = 0;
  int32_t curlCode = 0;
  std::map<std::string, std::string> errInfo;
};

class FrontClientTest : public ::testing::Test {
 protected:
  FrontClientTest() : m_server(Options()) {}

  static testsupport::FrontStandInOptions Options() {
    testsupport::FrontStandInOptions options;
    options.clientSecret = "client-secret-" + std::string(230, 's');  // its Basic header passes 255 bytes
    options.users = {{kOddUser, kOddPassword}, {"alice", "alice-password-1"}};
    return options;
  }

  void SetUp() override {
    ASSERT_TRUE(m_server.Started());
    meetingmanager::SetMeetingMgrLogForTest(&m_log);
    webrequest::SetWebRequestLogForTest(&m_log);
    testing::internal::CaptureStdout();
    m_capturing = true;
    m_server.WriteConfig(m_dir / "meetingMgrCfg.xml");
    m_server.OnRoute(kRoute, {200, {{"Content-Type", "application/json"}}, "{\"resCode\":1,\"resMessage\":\"ok\"}"});
    m_server.OnRoute(kOtherRoute, {200, {}, "{\"resCode\":1,\"resMessage\":\"other\"}"});
    ASSERT_TRUE(testsupport::Framework());
    ASSERT_EQ(testsupport::Framework()->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest,
                                                         nullptr, reinterpret_cast<void**>(&m_web)),
              S_OK);
    m_web->Init(nullptr);
    ASSERT_TRUE(m_front.Init(m_web, m_dir / "meetingMgrCfg.xml", 1033));
  }

  void TearDown() override {
    // A hold no refresh took (a test that ended early) must not stall the next test.
    CMeetingMgrRequestProcess::GetInstance().HoldRefreshForTest(nullptr, 0);
    if (m_web) {
      m_web->Uninit();
      CMeetingMgrRequestProcess::GetInstance().SetWebRequest(nullptr);
      m_web->Release();
    }
    const std::string out = m_capturing ? testing::internal::GetCapturedStdout() : std::string();
    // gtest wrote the body's failures into the capture: without this they would not show.
    if (m_capturing) PrintFailures();
    meetingmanager::SetMeetingMgrLogForTest(nullptr);
    webrequest::SetWebRequestLogForTest(nullptr);
    ExpectNoSecretIn(out, "standard output");
    std::string lines;
    for (const std::string& line : m_log.Lines()) lines += line + "\n";
    ExpectNoSecretIn(lines, "the log");
  }

  static void PrintFailures() {
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
      const testing::TestPartResult& part = result->GetTestPartResult(i);
      if (part.failed())
        std::printf("%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                    part.message());
    }
    std::fflush(stdout);
  }

  // No password, client secret or token seen on the wire shows up in clear.
  void ExpectNoSecretIn(const std::string& text, const char* where) {
    std::vector<std::string> secrets = {m_server.Options().clientSecret, kOddPassword, "alice-password-1",
                                        jwutil::UrlEncode(kOddPassword)};
    for (const auto& request : m_server.Rest().Requests()) {
      const std::string authorization = request.Header("Authorization");
      if (authorization.size() > 7) secrets.push_back(authorization.substr(7));
    }
    for (const auto& token : m_tokensSeen) secrets.push_back(token);
    for (const std::string& secret : secrets) {
      const size_t at = text.find(secret);
      EXPECT_EQ(at, std::string::npos) << "a secret of " << secret.size() << " bytes in " << where << " after \""
                                       << text.substr(at < 60 ? 0 : at - 60, std::min<size_t>(at, 60)) << "\"";
    }
  }

  uint32_t Login(const std::string& user, const std::string& password) {
    meetingmanager::RequestParam param;
    meetingmanager::MakeAccessTokenParam(user, password, "password", &param);
    return m_front.AccessUser(param, [this](uint32_t id, bool ok) {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_logins[id] = ok;
      ++m_loginCalls[id];
      const meetingmanager::RespondErrorInfo* error = m_front.GetErrorInfo(id);
      m_loginErrors[id] = error ? *error : meetingmanager::RespondErrorInfo{};
      m_loginHadRecord[id] = error != nullptr;
      RememberToken();
    });
  }

  bool LoginAndWait(const std::string& user, const std::string& password) {
    const uint32_t id = Login(user, password);
    if (!id || !Pump([&] { return m_logins.count(id) > 0; })) return false;
    return m_logins[id];
  }

  void RememberToken() {
    const auto account = CMeetingMgrDataContainer::GetInstance().GetAccount();
    if (!account.access_token.empty()) m_tokensSeen.push_back(account.access_token);
    if (!account.refresh_token.empty()) m_tokensSeen.push_back(account.refresh_token);
  }

  // A task of the front manager's kind on a REST route, bearer or Basic; bearer tasks
  // need the token unless told otherwise.
  uint32_t Queue(const std::string& key, bool bearer, const std::string& sentBody = "", int needToken = -1) {
    CMeetingMgrRequestProcess* process = &CMeetingMgrRequestProcess::GetInstance();
    meetingmanager::IRequestTask* task = meetingmanager::AllocRequestTask<RespondInfo>(
        [process, bearer](uint32_t type, const std::string& k, const std::string& suffix, const std::string& body) {
          return bearer ? process->SendBearerRequest(type, k, suffix, body)
                        : process->SendBasicRequest(type, k, suffix, body);
        },
        sentBody.empty() ? webrequest::REQUEST_TYPE_GET : webrequest::REQUEST_TYPE_POST, key, sentBody.c_str(),
        [](const std::string& body, RespondInfo* result, meetingmanager::RespondErrorInfo* error) {
          return meetingmanager::CMeetingMgrRespondProcess::Instance().ParseRespond(body, result, error);
        },
        [this](uint32_t id, RespondInfo result) {
          std::lock_guard<std::mutex> guard(m_mutex);
          Delivery d{id, result.resCode, 0, {}};
          if (const auto* error = m_front.GetErrorInfo(id)) {
            d.curlCode = error->curlCode;
            d.errInfo = error->errInfo;
          }
          m_deliveries.push_back(d);
        },
        needToken < 0 ? bearer : needToken != 0);
    const uint32_t id = task->GetTaskId();
    RequestTaskRegistry::GetInstance().PushBack(task);
    return id;
  }

  // Pumps the main loop until done() holds; done() is also checked every 10 ms, as
  // some of the events waited for post nothing to the loop.
  bool Pump(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
    for (uint32_t waited = 0; waited < ms; waited += 10)
      if (platform::ProcessMainLoop().PumpUntil(done, 10)) return true;
    return done();
  }

  std::vector<Delivery> DeliveriesOf(uint32_t id) {
    std::vector<Delivery> out;
    for (const auto& d : m_deliveries)
      if (d.taskId == id) out.push_back(d);
    return out;
  }

  size_t RequestsTo(const std::string& key) {
    size_t n = 0;
    for (const auto& request : m_server.Rest().Requests()) n += request.path == "/api/" + key;
    return n;
  }

  bool RegistryEmpty() {
    return RequestTaskRegistry::GetInstance().QueuedCount() == 0 &&
           RequestTaskRegistry::GetInstance().InFlightCount() == 0;
  }

  int32_t TokenState() { return CMeetingMgrTokenManager::GetInstance().GetTokenState(); }

  // The refresh about to go out waits until both tasks, once queued, wait in the queue
  // again: both refusals came first and joined it. Bounded, for a run where the
  // refresh went out before a task was refused.
  using HeldTasks = std::shared_ptr<std::array<std::atomic<uint32_t>, 2>>;
  static HeldTasks HoldRefreshUntilBothWait() {
    auto held = std::make_shared<std::array<std::atomic<uint32_t>, 2>>();
    CMeetingMgrRequestProcess::GetInstance().HoldRefreshForTest(
        [held] {
          RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
          for (const auto& id : *held)
            if (id.load() == 0 || !registry.IsQueued(id.load())) return false;
          return true;
        },
        kHoldMs);
    return held;
  }

  testsupport::FrontServerStandIn m_server;
  testsupport::TempDir m_dir;
  testsupport::TextLogRecorder m_log;
  bool m_capturing = false;
  webrequest::IWebRequest* m_web = nullptr;
  meetingmanager::CMeetingFrontManager m_front;
  std::mutex m_mutex;
  std::map<uint32_t, bool> m_logins;
  std::map<uint32_t, int> m_loginCalls;
  std::map<uint32_t, meetingmanager::RespondErrorInfo> m_loginErrors;
  std::map<uint32_t, bool> m_loginHadRecord;
  std::vector<Delivery> m_deliveries;
  std::vector<std::string> m_tokensSeen;
};

TEST_F(FrontClientTest, ALoginWithOddCharactersIsAcceptedAndTheStateGoesNoneRequestedValid) {
  EXPECT_EQ(TokenState(), meetingmanager::None);
  // An unanswered login leaves the state at requested.
  ASSERT_TRUE(m_server.GoSilent());
  const uint32_t silent = Login(kOddUser, kOddPassword);
  ASSERT_TRUE(Pump([&] { return m_logins.count(silent) > 0; }));
  EXPECT_FALSE(m_logins[silent]);
  EXPECT_EQ(TokenState(), meetingmanager::Requested);

  ASSERT_TRUE(m_server.BackToNormal());
  EXPECT_TRUE(LoginAndWait(kOddUser, kOddPassword));
  EXPECT_EQ(TokenState(), meetingmanager::Valid);
  const auto account = CMeetingMgrDataContainer::GetInstance().GetAccount();
  EXPECT_EQ(account.access_token.size(), 1200u);
  EXPECT_EQ(account.refresh_token.size(), 1200u);
  EXPECT_EQ(account.token_type, "Bearer");
  EXPECT_EQ(m_server.GrantRequests("password"), 2);
}

TEST_F(FrontClientTest, AWrongPasswordIsRefusedAndItsErrorRecordIsReadInsideTheCallback) {
  const uint32_t id = Login("alice", "not-her-password");
  ASSERT_TRUE(Pump([&] { return m_logins.count(id) > 0; }));
  EXPECT_FALSE(m_logins[id]);
  EXPECT_TRUE(m_loginHadRecord[id]);
  EXPECT_EQ(m_loginErrors[id].errInfo["error"], "invalid_grant");
  EXPECT_EQ(m_front.GetErrorInfo(id), nullptr);  // gone once its callback returned
}

TEST_F(FrontClientTest, ABearerTaskWaitsForTheLoginWhileATaskWithoutTheFlagGoesAtOnce) {
  const uint32_t held = Queue(kRoute, true);
  const uint32_t free = Queue(kOtherRoute, false);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(free).size() == 1; }));
  EXPECT_EQ(RequestsTo(kRoute), 0u);
  EXPECT_TRUE(DeliveriesOf(held).empty());

  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(held).size() == 1; }));
  EXPECT_EQ(DeliveriesOf(held)[0].resCode, 1);
  ASSERT_EQ(RequestsTo(kRoute), 1u);
  // The 1,200-character token went whole, with the client id beside it.
  const auto requests = m_server.Rest().Requests();
  const auto& sent = requests.back();
  EXPECT_EQ(sent.Header("Authorization"), "bearer " + CMeetingMgrDataContainer::GetInstance().GetAccount().access_token);
  EXPECT_EQ(sent.Header("Client-Id"), m_server.Options().clientId);
  EXPECT_EQ(sent.Header("Accept-Language"), "en-us");
}

TEST_F(FrontClientTest, ARevokedTokenGivesOneRefreshAndOneResendAndOnlyTheSecondReplyIsDelivered) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  const std::string first = CMeetingMgrDataContainer::GetInstance().GetAccount().access_token;
  ASSERT_TRUE(m_server.RevokeAccessTokens());
  const uint32_t id = Queue(kRoute, true);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(id).size() == 1; }));
  RememberToken();
  EXPECT_EQ(DeliveriesOf(id)[0].resCode, 1);
  EXPECT_EQ(DeliveriesOf(id)[0].curlCode, 0);
  EXPECT_EQ(RequestsTo(kRoute), 2u);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);
  EXPECT_NE(CMeetingMgrDataContainer::GetInstance().GetAccount().access_token, first);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(DeliveriesOf(id).size(), 1u);
}

TEST_F(FrontClientTest, ASecondForbiddenReplyIsDelivered) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  ASSERT_TRUE(m_server.DenyAllTokens());
  const uint32_t id = Queue(kRoute, true);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(id).size() == 1; }));
  RememberToken();
  EXPECT_EQ(DeliveriesOf(id)[0].curlCode, 9999);
  EXPECT_EQ(RequestsTo(kRoute), 2u);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);
}

TEST_F(FrontClientTest, ClearAccountCancelsOnlyTokenBoundTasks) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  m_server.OnRoute(kRoute, {200, {}, "{\"resCode\":1,\"resMessage\":\"slow\"}", 400});
  m_server.OnRoute(kOtherRoute, {200, {}, "{\"resCode\":1,\"resMessage\":\"slow\"}", 400});
  const uint32_t bound = Queue(kRoute, true);
  const uint32_t free = Queue(kOtherRoute, true, "", /*needToken=*/0);  // a bearer request without the flag
  ASSERT_TRUE(m_server.Rest().WaitForRequests(2, kWaitMs));
  m_front.ClearAccount();  // both are in flight
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(free).size() == 1 && RegistryEmpty(); }));
  EXPECT_EQ(DeliveriesOf(free)[0].resCode, 1);
  EXPECT_TRUE(DeliveriesOf(bound).empty());
  EXPECT_EQ(TokenState(), meetingmanager::None);
}

TEST_F(FrontClientTest, ClearAccountDuringARefreshLeavesNoTokenStored) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  ASSERT_TRUE(m_server.RevokeAccessTokens());
  ASSERT_TRUE(m_server.GoSlow());
  const uint32_t bound = Queue(kRoute, true);
  const uint32_t free = Queue(kOtherRoute, false);  // no token flag: sent after the refresh
  ASSERT_TRUE(Pump([&] { return m_server.GrantRequests("refresh_token") == 1; }));
  m_front.ClearAccount();
  ASSERT_TRUE(Pump([&] { return RegistryEmpty() && DeliveriesOf(free).size() == 1; }));
  EXPECT_TRUE(DeliveriesOf(bound).empty());
  EXPECT_TRUE(CMeetingMgrDataContainer::GetInstance().GetAccount().refresh_token.empty());
  EXPECT_TRUE(CMeetingMgrDataContainer::GetInstance().GetAccount().access_token.empty());
  EXPECT_EQ(TokenState(), meetingmanager::None);
}

// A logout that comes right after a token reply was stored: the token state must not
// stay "valid" with no account behind it.
meetingmanager::CMeetingFrontManager* g_logoutTarget = nullptr;

TEST_F(FrontClientTest, ALogoutRightAfterATokenIsStoredLeavesNoValidStateWithoutAnAccount) {
  g_logoutTarget = &m_front;
  meetingmanager::CMeetingMgrRespondProcess::SetTokenStoredHookForTest([] {
    if (auto* front = std::exchange(g_logoutTarget, nullptr)) front->ClearAccount();
  });
  const uint32_t id = Login("alice", "alice-password-1");
  ASSERT_TRUE(Pump([&] { return m_logins.count(id) > 0; }));
  meetingmanager::CMeetingMgrRespondProcess::SetTokenStoredHookForTest(nullptr);
  EXPECT_EQ(g_logoutTarget, nullptr);  // the logout came
  EXPECT_TRUE(CMeetingMgrDataContainer::GetInstance().GetAccount().access_token.empty());
  EXPECT_EQ(TokenState(), meetingmanager::None);
}

TEST_F(FrontClientTest, ARefusedRefreshFailsEveryWaitingTaskOnceAndTheUserMustSignInAgain) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  ASSERT_TRUE(m_server.RevokeAccessTokens());
  ASSERT_TRUE(m_server.RevokeRefreshTokens());
  // Both tasks go out before either refusal comes back: a task queued once the refresh
  // has begun would wait for it without being sent.
  m_server.HoldNextRefusals(2);
  // Both refusals come before the refresh goes out, so both wait for it.
  const HeldTasks held = HoldRefreshUntilBothWait();
  const uint32_t a = (*held)[0] = Queue(kRoute, true);
  const uint32_t b = (*held)[1] = Queue(kOtherRoute, true);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(a).size() == 1 && DeliveriesOf(b).size() == 1; }));
  for (const uint32_t id : {a, b}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DeliveriesOf(id)[0].resCode, -1);
    EXPECT_EQ(DeliveriesOf(id)[0].errInfo.count("error"), 1u);  // the server's refusal
  }
  EXPECT_EQ(TokenState(), meetingmanager::None);
  EXPECT_TRUE(CMeetingMgrDataContainer::GetInstance().GetAccount().refresh_token.empty());
  // Nothing more is asked of the server, and nothing is delivered twice.
  platform::ProcessMainLoop().PumpFor(300);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);
  EXPECT_EQ(TokenState(), meetingmanager::None);

  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  RememberToken();
  platform::ProcessMainLoop().PumpFor(300);
  EXPECT_EQ(DeliveriesOf(a).size(), 1u);
  EXPECT_EQ(DeliveriesOf(b).size(), 1u);
  EXPECT_EQ(RequestsTo(kRoute) + RequestsTo(kOtherRoute), 2u);
  EXPECT_TRUE(RegistryEmpty());
}

// A 401 is a refusal of the token as much as a 403: one refresh, one resend, and the
// second answer is delivered with its body.
TEST_F(FrontClientTest, AnUnauthorizedReplyGetsOneRefreshAndOneResend) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  m_server.OnRoute(kRoute, {401, {}, "{\"resCode\":401,\"resMessage\":\"unauthorized\"}"});
  const uint32_t id = Queue(kRoute, true);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(id).size() == 1; }));
  RememberToken();
  EXPECT_EQ(DeliveriesOf(id)[0].resCode, 401);
  EXPECT_EQ(RequestsTo(kRoute), 2u);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);
  EXPECT_EQ(TokenState(), meetingmanager::Valid);
}

// Two refusals that arrive while the first refresh is still queued: the second joins
// it. Refresh tokens rotate, so a second refresh with the same refresh token would be
// refused and leave both tasks waiting.
TEST_F(FrontClientTest, TwoRefusalsTogetherShareOneRefreshAndBothTasksAreDelivered) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  auto& process = CMeetingMgrRequestProcess::GetInstance();
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int grants = m_server.GrantRequests("refresh_token");
    ASSERT_TRUE(m_server.RevokeAccessTokens());
    // The refresh stalls until both refusals came first.
    const HeldTasks held = HoldRefreshUntilBothWait();
    const uint32_t a = (*held)[0] = Queue(kRoute, true);
    const uint32_t b = (*held)[1] = Queue(kOtherRoute, true);
    ASSERT_TRUE(Pump([&] { return DeliveriesOf(a).size() == 1 && DeliveriesOf(b).size() == 1; }));
    RememberToken();
    EXPECT_EQ(DeliveriesOf(a)[0].resCode, 1);
    EXPECT_EQ(DeliveriesOf(b)[0].resCode, 1);
    EXPECT_EQ(m_server.GrantRequests("refresh_token"), grants + 1);
    EXPECT_EQ(TokenState(), meetingmanager::Valid);
    ASSERT_TRUE(Pump([&] { return RegistryEmpty(); }));
  }
  process.HoldRefreshForTest(nullptr, 0);
  platform::ProcessMainLoop().PumpFor(200);
  EXPECT_EQ(m_deliveries.size(), 40u);
}

// A reply that came back is delivered even when a refresh started after its request
// went out: sending the POST again would repeat it on the server.
TEST_F(FrontClientTest, APostAnsweredWhileARefreshIsUnderWayReachesTheServerOnce) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  m_server.OnRoute(kOtherRoute, {200, {}, "{\"resCode\":1,\"resMessage\":\"posted\"}", 400});
  const size_t allowed = m_server.AllowedCount();
  const uint32_t post = Queue(kOtherRoute, true, "name=weekly&size=3");
  // Taken with the valid token: the server has checked it before the tokens are revoked.
  ASSERT_TRUE(Pump([&] { return m_server.AllowedCount() > allowed; }));
  ASSERT_TRUE(m_server.RevokeAccessTokens());
  ASSERT_TRUE(m_server.GoSlow(1500));
  const uint32_t get = Queue(kRoute, true);  // refused: the refresh takes 1.5 s
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(post).size() == 1 && DeliveriesOf(get).size() == 1; }));
  RememberToken();
  EXPECT_EQ(DeliveriesOf(post)[0].resCode, 1);
  EXPECT_EQ(DeliveriesOf(get)[0].resCode, 1);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);
  platform::ProcessMainLoop().PumpFor(300);
  EXPECT_EQ(RequestsTo(kOtherRoute), 1u);
  EXPECT_EQ(DeliveriesOf(post).size(), 1u);
}

TEST_F(FrontClientTest, AnUnansweredRefreshIsRepeatedAfterOneThenTwoSeconds) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  ASSERT_TRUE(m_server.RevokeAccessTokens());
  ASSERT_TRUE(m_server.GoSilent());
  const uint32_t id = Queue(kRoute, true);
  auto& process = CMeetingMgrRequestProcess::GetInstance();
  ASSERT_TRUE(Pump([&] { return process.RefreshRepeatPending(); }));
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);
  EXPECT_EQ(process.NextRefreshDelayMs(), 2000u);
  platform::ProcessMainLoop().PumpFor(200);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 1);  // not at once

  platform::AdvanceClockForTest(1000 * 1000);
  ASSERT_TRUE(Pump([&] { return m_server.GrantRequests("refresh_token") == 2 && process.RefreshRepeatPending(); }));
  EXPECT_EQ(process.NextRefreshDelayMs(), 4000u);

  ASSERT_TRUE(m_server.BackToNormal());
  platform::AdvanceClockForTest(2000 * 1000);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(id).size() == 1; }));
  RememberToken();
  EXPECT_EQ(DeliveriesOf(id)[0].resCode, 1);
  EXPECT_EQ(m_server.GrantRequests("refresh_token"), 3);
  EXPECT_EQ(process.NextRefreshDelayMs(), 1000u);
  platform::ResetClockForTest();
}

TEST_F(FrontClientTest, TheContentTypeFollowsTheBody) {
  ASSERT_TRUE(LoginAndWait("alice", "alice-password-1"));
  const struct {
    std::string body;
    std::string type;
  } cases[] = {{"[]", "application/x-www-form-urlencoded"},
               {"[1]", "application/json"},
               {"{}", "application/json"},
               {"a=1&b=2", "application/x-www-form-urlencoded"}};
  for (const auto& c : cases) {
    const uint32_t id = Queue(kRoute, true, c.body);
    ASSERT_TRUE(Pump([&] { return DeliveriesOf(id).size() == 1; })) << c.body;
    const auto requests = m_server.Rest().Requests();
    EXPECT_EQ(requests.back().Header("Content-Type"), c.type) << c.body;
    EXPECT_EQ(requests.back().body, c.body);
  }
}

TEST_F(FrontClientTest, ATaskThatCannotBeSentIsDeliveredAtOnceAsFailed) {
  const uint32_t id = Queue("NO_SUCH_KEY", false);
  ASSERT_TRUE(Pump([&] { return DeliveriesOf(id).size() == 1; }));
  EXPECT_EQ(DeliveriesOf(id)[0].curlCode, 9999);
  EXPECT_EQ(DeliveriesOf(id)[0].errInfo["error"], "not_sent");
  EXPECT_TRUE(RegistryEmpty());
  EXPECT_EQ(m_server.Rest().Requests().size(), 0u);
}

// Measures the process's CPU time: a suite of its own, run in a process of its own.
using FrontClientIdle = FrontClientTest;

TEST_F(FrontClientIdle, AgainstADeadServerATokenBoundTaskWaitsForTheSignInWithoutSpinning) {
  // Every URL on a loopback port nothing listens on.
  const std::string dead = (m_dir / "dead.xml");
  const std::string xml = testsupport::ReadFile(m_dir / "meetingMgrCfg.xml");
  testsupport::WriteFile(dead, std::regex_replace(xml, std::regex("127\\.0\\.0\\.1:[0-9]+"),
                                                  "127.0.0.1:" + std::to_string(testsupport::FreePort())));
  ASSERT_TRUE(m_front.Init(m_web, dead, 1033));
  struct Case {
    const char* name;
    bool signInFirst;  // a sign-in that fails first leaves the token requested
  };
  for (const Case& c : {Case{"never signed in", false}, Case{"after a failed sign-in", true}}) {
    SCOPED_TRACE(c.name);
    m_front.ClearAccount();
    if (c.signInFirst) {
      const uint32_t login = Login("alice", "alice-password-1");
      ASSERT_TRUE(Pump([&] { return m_loginCalls[login] > 0; }));
      EXPECT_FALSE(m_logins[login]);
    }
    const double cpu = CpuMs(), wall = WallMs();
    const uint32_t id = Queue(kRoute, true);
    Pump([] { return false; }, 1500);
    EXPECT_TRUE(DeliveriesOf(id).empty()) << "sent without a token";
    const double spentCpu = CpuMs() - cpu, spentWall = WallMs() - wall;
    EXPECT_LT(spentCpu, 0.3 * spentWall) << spentCpu << " ms of CPU in " << spentWall << " ms";
    // The caller gives up: the task ends without a delivery and nothing stays queued.
    m_front.CancelTask(id);
    m_front.ClearAccount();
    ASSERT_TRUE(Pump([&] { return RegistryEmpty(); }, 5000));
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_TRUE(DeliveriesOf(id).empty());
    if (c.signInFirst) {
      EXPECT_EQ(m_loginCalls.begin()->second, 1) << "the failed sign-in delivered once";
    }
  }
  EXPECT_EQ(m_server.Rest().Requests().size(), 0u);
}

}  // namespace
