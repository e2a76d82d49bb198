/*
 * Runs the web request component against a fake HTTP server in the same process and checks what
 * callers are told: kinds of notification, their order, thread, ids and codes. The fixture gives
 * each test its own server, component and recorders; most tests script a reply, send a request,
 * wait for its completion and then read the recorded events. Failure tests shorten the retry
 * timing first, and shutdown tests call Uninit while requests are pending. Log and timing
 * overrides are shared by the whole process, so teardown resets them after the component has
 * stopped.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "clientcommon/WebRequest/RequestTask.h"
#include "clientcommon/WebRequest/RequestTaskManager.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/webrequest/WebRequestTestUtil.h"

namespace {

using testsupport::FakeHttpServer;
using testsupport::HttpScriptedReply;
using webrequest::REQUEST_TYPE_DELETE;
using webrequest::REQUEST_TYPE_GET;
using webrequest::REQUEST_TYPE_POST;
using webrequest::REQUEST_TYPE_PUT;
using webtest::OwnedRequest;
using webtest::RecordingNotify;

// An upper limit for waits that normally end much sooner; reaching it means failure, so it can be
// generous without slowing a passing run.
constexpr int kWaitMs = 10000;
constexpr char kForbidden[] = "HTTP/1.1 403 Forbidden";

// The JSON content type is set whatever the body holds, so the header event can be compared with a
// fixed value even for plain text replies.
HttpScriptedReply Reply(int status, std::string body, int delayMs = 0) {
  HttpScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.delayMs = delayMs;
  reply.headers = {{"Content-Type", "application/json"}};
  return reply;
}

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Listening());
    m_web = webtest::MakeWebRequest();
    ASSERT_NE(m_web, nullptr);
    // The component keeps a pointer to this recorder, not owned by it, so it has to be withdrawn
    // before the fixture is destroyed.
    webrequest::SetWebRequestLogForTest(&m_log);
  }
  void TearDown() override {
    // SetUp can stop at an ASSERT before the component exists, and TearDown still runs then.
    if (m_web) {
      m_web->Uninit();
      m_web->Release();
    }
    webrequest::SetWebRequestLogForTest(nullptr);
    webrequest::SetRequestTimingForTest(0, 0);
  }

  // Hands back the request id, or 0 when the component refuses the request; a refused request
  // produces no notification to wait for.
  uint32_t Send(OwnedRequest& request) { return m_web->AsynRequestEx(request.get(), &m_notify); }

  // Sends one request and waits for its completion.
  webtest::RespondEvent Exchange(uint32_t type, const std::string& path, const std::string& body = {},
                                 std::vector<std::string> headers = {}) {
    OwnedRequest request(type, m_server.Url(path), body, std::move(headers));
    // Read before sending, so a reply that completes before the wait begins is still counted.
    const size_t before = m_notify.Completions();
    const uint32_t id = Send(request);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void and
    // this one returns the event.
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(m_notify.WaitForCompletions(before + 1, kWaitMs));
    // Kept so that a test can fetch the request's full event list afterwards; the returned event
    // is just the completion.
    m_lastId = id;
    return m_notify.Completion(id);
  }

  FakeHttpServer m_server;
  webrequest::IWebRequest* m_web = nullptr;
  RecordingNotify m_notify;
  testsupport::TextLogRecorder m_log;
  uint32_t m_lastId = 0;
};

TEST(WebRequestModule, FillsAComponentTableAndAnswersItsInterface) {
  ModuleFunctionTable table{};
  EXPECT_EQ(webrequest::WebRequestFillModuleTable(nullptr), E_POINTER);
  // The caller states the table's size and the component accepts its own kind alone: the framework
  // size is refused with E_FAIL, and the same table passes once the size is corrected.
  table.size = kFrameworkModuleTableSize;
  EXPECT_EQ(webrequest::WebRequestFillModuleTable(&table), E_FAIL);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(webrequest::WebRequestFillModuleTable(&table), S_OK);
  uint32_t version = 0, second = 0, third = 0;
  table.GetVersion(&version, &second, &third);
  EXPECT_EQ(version, 0x01000001u);
  EXPECT_EQ(second, 1u);
  const ComponentClassEntry* classes = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&classes, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(classes[0].name, "WebRequest");
  EXPECT_TRUE(*classes[0].clsid == webrequest::CLSID_WebRequest);
  HRESULT hr = S_OK;
  // The creator reports failure twice, through a null result and through hr, which starts as S_OK
  // here so that the change is visible.
  EXPECT_EQ(classes[0].creator(nullptr, nullptr, &hr), nullptr);
  EXPECT_EQ(hr, E_FAIL);

  // Registered at start-up: the framework makes it by its class id.
  webrequest::IWebRequest* web = nullptr;
  ASSERT_EQ(testsupport::Framework()->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest,
                                                      nullptr, reinterpret_cast<void**>(&web)),
            S_OK);
  EXPECT_EQ(web->QueryInterface(webrequest::IID_IWebRequest, nullptr), E_POINTER);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(web->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // A successful QueryInterface adds a reference under COM rules, so this pointer needs its own
  // Release besides the one for web.
  unknown->Release();
  web->Release();
}

// The HTTP status does not decide success: 404 and 500 still complete with code 0 and their body.
// Nor is the body parsed on the way, since text after a closing brace and text that is no JSON
// arrive unchanged.
TEST_F(WebRequestTest, ABodyIsDeliveredWholeWhateverItsStatus) {
  const struct {
    int status;
    std::string body;
  } cases[] = {
      {200, "{\"a\":1}\n"},
      {200, "[{\"a\":1},{\"b\":2}]"},
      {200, "no braces"},
      {201, "{\"x\":\"}\"} trailing"},
      {404, "{\"error\":\"missing\"}"},
      {500, "[1,2]"},
  };
  for (const auto& c : cases) {
    // Scripts the same path anew in each round, so the reply belongs to the current row.
    m_server.OnPath("/body", {Reply(c.status, c.body)});
    const webtest::RespondEvent done = Exchange(REQUEST_TYPE_GET, "/body");
    EXPECT_EQ(done.retCode, 0u) << c.body;
    ASSERT_TRUE(done.hasData) << c.body;
    // The text, then its terminator counted in the length.
    EXPECT_EQ(done.length, c.body.size() + 1) << c.body;
    // For the first row the body has 8 bytes, so 9 are delivered, the last being the terminator.
    EXPECT_EQ(done.data, c.body + std::string(1, '\0')) << c.body;
    const auto events = m_notify.EventsOf(m_lastId);
    // Header, data and completion, in that order. The body comes twice, once as data and again
    // with the completion.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, webrequest::RESPOND_HEADER);
    rapidjson::Document header;
    header.Parse(events[0].data.c_str());
    ASSERT_TRUE(header.IsObject()) << events[0].data;
    EXPECT_STREQ(header["Content-Type"].GetString(), "application/json");
    EXPECT_EQ(events[1].kind, webrequest::RESPOND_DATA);
    EXPECT_EQ(events[1].data, done.data);
  }
}

// A 403 differs from other error statuses: its completion has code 9999 and no body. Four events
// arrive, namely the reply's header, its data, a second header event holding the fixed forbidden
// line, and the completion.
TEST_F(WebRequestTest, A403IsAnsweredOnceWith9999AndTheForbiddenHeader) {
  m_server.OnPath("/denied", {Reply(403, "{\"reason\":\"token\"}")});
  const webtest::RespondEvent done = Exchange(REQUEST_TYPE_GET, "/denied");
  EXPECT_EQ(done.retCode, 9999u);
  EXPECT_FALSE(done.hasData);
  EXPECT_EQ(done.length, 0u);
  const auto events = m_notify.EventsOf(m_lastId);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, webrequest::RESPOND_HEADER);  // the reply's own fields
  EXPECT_EQ(events[2].kind, webrequest::RESPOND_HEADER);
  // The array's sizeof takes in the terminating zero, which is part of the event: 22 characters
  // plus 1 make 23.
  EXPECT_EQ(events[2].data, std::string(kForbidden, sizeof(kForbidden)));
  EXPECT_EQ(events[2].length, 23u);
  // A reply is never repeated.
  EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(WebRequestTest, NoReplyEndsWith9999AndNoForbiddenHeader) {
  // The repeats of the GET pause for 10, 20 and 40 ms, so the test takes little time despite four
  // attempts.
  webrequest::SetRequestTimingForTest(2000, 10);
  HttpScriptedReply cut;
  cut.closeWithoutReply = true;
  m_server.OnPath("/cut", {cut});
  // A GET is repeated after a connection closed without reply; a POST, which reached the
  // server, is not.
  const struct {
    uint32_t type;
    size_t attempts;
  } cases[] = {{REQUEST_TYPE_GET, 4}, {REQUEST_TYPE_POST, 1}, {REQUEST_TYPE_PUT, 1}, {REQUEST_TYPE_DELETE, 1}};
  for (const auto& c : cases) {
    // Requests from earlier rows stay in the server's record, so attempts are counted as a
    // difference.
    const size_t before = m_server.Requests().size();
    const webtest::RespondEvent done = Exchange(c.type, "/cut", "a=1");
    EXPECT_EQ(done.retCode, 9999u) << c.type;
    EXPECT_FALSE(done.hasData);
    EXPECT_EQ(m_notify.EventsOf(m_lastId).size(), 1u) << "only the completion, no header";
    EXPECT_EQ(m_server.Requests().size() - before, c.attempts) << c.type;
  }
}

// A refused connection alone would be repeated even for a POST. Here the first hop had already
// received the request, and that is what rules out a repeat.
TEST_F(WebRequestTest, APostRedirectedToARefusedAddressIsNotRepeated) {
  webrequest::SetRequestTimingForTest(2000, 10);
  // 307 keeps the method: the POST reached this server before the redirect failed.
  HttpScriptedReply moved = Reply(307, "");
  // Nothing is expected to listen on a port just found free, so following the redirect ends in a
  // refused connection.
  moved.headers.emplace_back("Location",
                             "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/none");
  m_server.OnPath("/moved", {moved});
  for (uint32_t type : {REQUEST_TYPE_POST, REQUEST_TYPE_PUT, REQUEST_TYPE_DELETE}) {
    const size_t before = m_server.Requests().size();
    const webtest::RespondEvent done = Exchange(type, "/moved", "a=1");
    EXPECT_EQ(done.retCode, 9999u) << type;
    EXPECT_EQ(m_server.Requests().size() - before, 1u) << type;
  }
}

// Values from 1 to 600 are kept; 0 and anything above 600 fall back to 10. The rows sit on both
// edges of that range.
TEST_F(WebRequestTest, ATimeOutOfZeroIsTheDefaultTenSeconds) {
  // libcurl reads 0 as no limit, which would leave a silent server's caller waiting for ever.
  for (const auto& [given, used] : {std::pair{0u, 10u}, {1u, 1u}, {600u, 600u}, {601u, 10u}}) {
    OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/t"), {}, {}, given);
    // The task is built but never started, so no thread runs and the unique_ptr simply deletes it.
    std::unique_ptr<webrequest::CRequestTask> task(webrequest::CreateTask(*request.get()));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Timeout(), used) << given;
  }
}

// When the connection is refused the server has seen nothing, so even a POST can be sent again
// without doing its work twice.
TEST_F(WebRequestTest, ARefusedConnectionIsRepeatedForEveryMethodWithGrowingPauses) {
  webrequest::SetRequestTimingForTest(2000, 50);
  const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/none";
  for (uint32_t type : {REQUEST_TYPE_GET, REQUEST_TYPE_POST}) {
    // Cleared for each method, so the check for a fourth failure line looks at the current request
    // alone.
    m_log.Clear();
    OwnedRequest request(type, url, "a=1");
    const auto start = std::chrono::steady_clock::now();
    const uint32_t id = Send(request);
    ASSERT_TRUE(m_notify.WaitForCompletions(m_notify.Completions() + 1, kWaitMs));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_notify.Completion(id).retCode, 9999u);
    EXPECT_EQ(m_notify.EventsOf(id).size(), 1u);
    for (int count = 1; count <= 3; ++count)
      EXPECT_EQ(m_log.CountContaining("Rquest[" + std::to_string(id) + "] Failed! Failed Count:" +
                                      std::to_string(count) + "!"),
                1u);
    // The fourth failure is the last and is not logged as a count; the completion with 9999
    // reports it.
    EXPECT_EQ(m_log.CountContaining("Failed Count:4"), 0u);
    // Pauses of 50, 100 and 200 ms before the repeats.
    EXPECT_GE(elapsed, std::chrono::milliseconds(350));
  }
}

TEST_F(WebRequestTest, AStopEndsThePauseBeforeARepeatAtOnce) {
  // The pause is far longer than the one second allowed below, so Uninit can pass just by waking
  // the waiting request.
  webrequest::SetRequestTimingForTest(2000, 30000);
  const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/none";
  OwnedRequest request(REQUEST_TYPE_GET, url);
  ASSERT_NE(Send(request), 0u);
  // Wait for the first failure line, then stop while the 30 s pause runs.
  for (int i = 0; i < 200 && m_log.CountContaining("Failed Count:1") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Confirms that the loop above ended because the line appeared and not because its 4 s ran out;
  // otherwise the stop might come before the pause.
  ASSERT_EQ(m_log.CountContaining("Failed Count:1"), 1u);
  const auto start = std::chrono::steady_clock::now();
  m_web->Uninit();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // A stopped request is dropped silently, so its caller gets no completion, not even one with
  // 9999.
  EXPECT_EQ(m_notify.Completions(), 0u);
}

// An unknown type is accepted and given an id; the failure comes through the completion, unlike a
// bad URL, which is refused with id 0.
TEST_F(WebRequestTest, ARequestTypeOutsideOneToFourCompletesAtOnceWith9999) {
  OwnedRequest request(7, m_server.Url("/any"));
  const uint32_t id = Send(request);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(m_notify.WaitForCompletions(1, kWaitMs));
  EXPECT_EQ(m_notify.Completion(id).retCode, 9999u);
  EXPECT_EQ(m_notify.EventsOf(id).size(), 1u);
  EXPECT_TRUE(m_server.Requests().empty());
  EXPECT_EQ(m_log.CountContaining("Failed Count"), 0u) << "never repeated";
}

TEST_F(WebRequestTest, IdsAreConsecutiveAndARefusedRequestUsesNone) {
  m_server.OnPath("/ok", {Reply(200, "{}")});
  OwnedRequest first(REQUEST_TYPE_GET, m_server.Url("/ok"));
  const uint32_t id1 = Send(first);
  ASSERT_NE(id1, 0u);
  for (const char* url : {"HTTP://127.0.0.1/ok", "HTTPS://127.0.0.1/ok", "ftp://127.0.0.1/ok", ""}) {
    OwnedRequest refused(REQUEST_TYPE_GET, url);
    EXPECT_EQ(Send(refused), 0u) << url;
  }
  webrequest::Request nullUrl;
  EXPECT_EQ(m_web->AsynRequestEx(&nullUrl, &m_notify), 0u);
  EXPECT_EQ(m_web->AsynRequestEx(nullptr, &m_notify), 0u);
  EXPECT_EQ(m_web->AsynRequestEx(first.get(), nullptr), 0u);
  EXPECT_EQ(m_web->AsynRequestEx(first.get()), 0u) << "no default notify";
  OwnedRequest second(REQUEST_TYPE_GET, m_server.Url("/ok"));
  // Eight refused calls lie between the two accepted ones, yet the ids are neighbours: a number is
  // taken after the checks have passed.
  EXPECT_EQ(Send(second), id1 + 1);
  EXPECT_TRUE(m_notify.WaitForCompletions(2, kWaitMs));
}

TEST_F(WebRequestTest, RequestsPastThe16BitBoundaryAreAllAnsweredWithTheirFullIds) {
  m_server.OnAnyPath([](const testsupport::HttpRecordedRequest& request) { return Reply(200, "{\"q\":\"" + request.query + "\"}"); });
  // Twenty ids from 65530 run to 65549, crossing from 65535 to 65536. An id cut to 16 bits would
  // come back as a small number and miss its request.
  webrequest::SetNextRequestIdForTest(65530);
  std::vector<std::unique_ptr<OwnedRequest>> requests;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 20; ++i) {
    // The requests are kept in a vector so that they outlive the loop that sends them.
    requests.push_back(std::make_unique<OwnedRequest>(REQUEST_TYPE_GET, m_server.Url("/n"), "i=" + std::to_string(i)));
    ids.push_back(Send(*requests.back()));
    EXPECT_EQ(ids.back(), 65530u + uint32_t(i));
  }
  ASSERT_TRUE(m_notify.WaitForCompletions(20, kWaitMs));
  for (int i = 0; i < 20; ++i) {
    const webtest::RespondEvent done = m_notify.Completion(ids[size_t(i)]);
    EXPECT_EQ(done.kind, webrequest::RESPOND_COMPLETE) << ids[size_t(i)];
    // Each reply echoes its own query, so a body delivered under another request's id would show
    // up here.
    EXPECT_EQ(done.data, "{\"q\":\"i=" + std::to_string(i) + "\"}" + std::string(1, '\0'));
  }
}

// The values a task reports with, recorded by a notify record of the test's own.
struct ValueRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<uint64_t, std::string>> values;  // value, data

  static int Callback(uint32_t message, uint64_t value, uint64_t data, uint32_t length, uint64_t user,
                      const WBASE_NOTIFY*) {
    // The notify record has room for one user number, so the recorder's address travels in it and
    // is turned back into a pointer here. The recorder must stay alive and in place while
    // notifications can come.
    auto* self = reinterpret_cast<ValueRecorder*>(uintptr_t(user));
    EXPECT_EQ(message, webrequest::WEBREQUEST_NOTIFY_MSG);
    const char* text = reinterpret_cast<const char*>(uintptr_t(data));
    std::lock_guard<std::mutex> guard(self->mutex);
    // The text is copied during the call, so the recorder does not depend on how long the sender
    // keeps its buffer. Data may be null, as in a completion without a body.
    self->values.emplace_back(value, text ? std::string(text, length) : "");
    self->changed.notify_all();
    return 1;
  }
  // The callback mode must be set explicitly; a default record, as used in a later test, has
  // nothing delivered to it.
  WBASE_NOTIFY Notify() {
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &ValueRecorder::Callback;
    notify.nMessage = webrequest::WEBREQUEST_NOTIFY_MSG;
    notify.nUserData = uint64_t(reinterpret_cast<uintptr_t>(this));
    return notify;
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked before sleeping, so values that arrived earlier are not missed. The
    // result is false when the time runs out.
    return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return values.size() >= count; });
  }
};

// For id 7 the shifted part is 0x00070000, and kinds 1, 2 and 3 for header, data and completion
// are added to it. The task is run directly here, without the manager that changes these values
// for callers.
TEST_F(WebRequestTest, ATaskReportsWithItsIdShiftedBy16PlusTheKind) {
  m_server.OnPath("/ok", {Reply(200, "{}")});
  webrequest::SetNextRequestIdForTest(7);
  OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/ok"));
  std::unique_ptr<webrequest::CRequestTask> task(webrequest::CreateTask(*request.get()));
  ASSERT_TRUE(task);
  EXPECT_EQ(task->RequestId(), 7u);
  ValueRecorder recorder;
  // The notify record has to be in place before the thread starts, or the first reports could find
  // no receiver.
  task->SetNotify(recorder.Notify());
  ASSERT_TRUE(task->StartThread());
  ASSERT_TRUE(recorder.WaitFor(3));
  std::lock_guard<std::mutex> guard(recorder.mutex);
  EXPECT_EQ(recorder.values[0].first, 0x00070001u);
  EXPECT_EQ(recorder.values[1].first, 0x00070002u);
  EXPECT_EQ(recorder.values[2].first, 0x00070003u);
}

// Callers of AsynRequest do not see the task's id in the value. The upper bits carry the return
// code, and just in the completion: 0 gives a plain 3, while 9999 gives 9999 * 65536 + 3 =
// 655294467.
TEST_F(WebRequestTest, AnAsynRequestCallerGetsTheKindAloneAndTheCodeInTheCompletionValue) {
  m_server.OnPath("/ok", {Reply(200, "{\"v\":1}")});
  m_server.OnPath("/denied", {Reply(403, "{}")});
  const struct {
    const char* path;
    std::vector<uint64_t> values;
  } cases[] = {
      {"/ok", {1, 2, 3}},
      {"/denied", {1, 2, 1, (uint64_t(9999) << 16) + 3}},
  };
  for (const auto& c : cases) {
    ValueRecorder recorder;
    WBASE_NOTIFY notify = recorder.Notify();
    OwnedRequest request(REQUEST_TYPE_GET, m_server.Url(c.path));
    ASSERT_NE(m_web->AsynRequest(request.get(), &notify), 0u);
    ASSERT_TRUE(recorder.WaitFor(c.values.size()));
    std::lock_guard<std::mutex> guard(recorder.mutex);
    std::vector<uint64_t> values;
    for (const auto& value : recorder.values) values.push_back(value.first);
    EXPECT_EQ(values, c.values) << c.path;
    if (std::string(c.path) == "/ok") {
      // The explicit length 8 keeps the terminating zero in the expected string; built from the
      // literal alone it would stop at 7 characters.
      EXPECT_EQ(recorder.values[2].second, std::string("{\"v\":1}\0", 8));
    }
  }
  WBASE_NOTIFY other;  // not mode 5: the request runs, nothing is delivered
  OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/ok"));
  const size_t before = m_server.Requests().size();
  EXPECT_NE(m_web->AsynRequest(request.get(), &other), 0u);
  EXPECT_TRUE(m_server.WaitForRequests(before + 1, kWaitMs));
  // A null record is refused with 0, whereas a record in another mode is accepted and its request
  // still reaches the server.
  EXPECT_EQ(m_web->AsynRequest(request.get(), nullptr), 0u);
}

// The body belongs to the component and is tied to the calling thread, so a caller that needs it
// longer must copy it before its next SynRequest on that thread.
TEST_F(WebRequestTest, SynRequestsBodyStaysReadableUntilTheThreadsNextSynRequest) {
  m_server.OnPath("/one", {Reply(200, "[{\"n\":1}]")});
  m_server.OnPath("/two", {Reply(200, "{\"n\":2}")});
  m_server.OnPath("/denied", {Reply(403, "{}")});
  OwnedRequest one(REQUEST_TYPE_GET, m_server.Url("/one"));
  webrequest::Respond respond;
  EXPECT_EQ(m_web->SynRequest(one.get(), &respond), 0u);
  ASSERT_NE(respond.data, nullptr);
  // This copies the pointer and not the text, so the later check through first really reads the
  // component's buffer.
  const webrequest::Respond first = respond;
  // Other requests finish and retire meanwhile; the body stays.
  EXPECT_TRUE(m_server.WaitForRequests(1, kWaitMs));
  OwnedRequest async(REQUEST_TYPE_GET, m_server.Url("/two"));
  Send(async);
  ASSERT_TRUE(m_notify.WaitForCompletions(1, kWaitMs));
  EXPECT_STREQ(first.data, "[{\"n\":1}]");
  // The text has 9 characters, and the length counts the terminator too.
  EXPECT_EQ(first.length, 10u);

  OwnedRequest denied(REQUEST_TYPE_GET, m_server.Url("/denied"));
  // This call ends the lifetime of the first body, so first.data must not be read from here on.
  EXPECT_EQ(m_web->SynRequest(denied.get(), &respond), 9999u);
  EXPECT_EQ(respond.retCode, 9999u);
  EXPECT_EQ(respond.data, nullptr);
  EXPECT_EQ(respond.length, 0u);

  OwnedRequest refused(REQUEST_TYPE_GET, "HTTP://127.0.0.1/");
  // A refused request returns 0 as well, the same value as success, so the return value alone does
  // not tell the two apart.
  EXPECT_EQ(m_web->SynRequest(refused.get(), &respond), 0u);
  EXPECT_EQ(m_web->SynRequest(one.get(), nullptr), 0u);
}

TEST_F(WebRequestTest, DefaultHeadersGoWithARequestThatHasNone) {
  m_server.OnPath("/ok", {Reply(200, "{}")});
  std::string texts[] = {"X-Client:corva", "Accept-Language:en-us"};
  // The middle item has no text. It must be skipped without ending the list, since the header
  // after it is expected at the server.
  webrequest::HeaderItem items[] = {{uint32_t(texts[0].size()), texts[0].data()}, {0, nullptr},
                                    {uint32_t(texts[1].size()), texts[1].data()}};
  webrequest::HeaderList list{3, items};
  EXPECT_EQ(m_web->SetDefaultHeaders(nullptr), uint32_t(E_FAIL));
  EXPECT_EQ(m_web->SetDefaultHeaders(&list), 0u);
  texts[0] = "X-Client:changed";  // the component keeps its own copy

  // The request below still reaches the local server, which shows that this address is not used
  // for connecting.
  EXPECT_EQ(m_web->SetHostResolve("127.0.0.1", 1, "10.255.255.1"), 0u);  // logged only
  OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/ok"));
  ASSERT_NE(Send(request), 0u);
  // Sending writes to the caller's own struct: the default headers can be seen there afterwards.
  EXPECT_NE(request.get()->headers, nullptr);
  ASSERT_TRUE(m_notify.WaitForCompletions(1, kWaitMs));
  ASSERT_EQ(m_server.Requests().size(), 1u);
  EXPECT_EQ(m_server.Requests()[0].Header("X-Client"), "corva");
  EXPECT_EQ(m_server.Requests()[0].Header("Accept-Language"), "en-us");
  EXPECT_EQ(m_log.CountContaining("WebRequestImp::SetHostResolve host:127.0.0.1 resolve to:10.255.255.1:1."), 1u);
}

TEST_F(WebRequestTest, AHeaderLongerThan255BytesGoesWhole) {
  m_server.OnPath("/ok", {Reply(200, "{}")});
  // With its prefix the value has 1207 bytes. The header after it shows that the long one neither
  // swallows nor cuts off its successor.
  const std::string token(1200, 'T');
  OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/ok"), "", {"Authorization:bearer " + token, "X-After:1"});
  ASSERT_NE(Send(request), 0u);
  ASSERT_TRUE(m_notify.WaitForCompletions(1, kWaitMs));
  ASSERT_EQ(m_server.Requests().size(), 1u);
  EXPECT_EQ(m_server.Requests()[0].Header("Authorization"), "bearer " + token);
  EXPECT_EQ(m_server.Requests()[0].Header("X-After"), "1");
}

TEST_F(WebRequestTest, ProxySettingsAreStoredAndRefusedAsSpecified) {
  char address[] = "10.0.0.1:8080", user[] = "u", password[] = "p", empty[] = "";
  webrequest::ProxyInfo proxy;
  // SetProxy returns 1 for refusal and 0 for success. The steps change one thing at a time: no
  // record, no address, an empty address, no user, and at last a complete record.
  EXPECT_EQ(m_web->SetProxy(nullptr), 1u);
  EXPECT_EQ(m_web->SetProxy(&proxy), 1u);  // no address
  proxy.address = empty;
  proxy.user = user;
  proxy.password = password;
  EXPECT_EQ(m_web->SetProxy(&proxy), 1u);
  proxy.address = address;
  proxy.user = nullptr;
  EXPECT_EQ(m_web->SetProxy(&proxy), 1u);
  proxy.user = user;
  EXPECT_EQ(m_web->SetProxy(&proxy), 0u);
  OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/ok"));
  m_server.OnPath("/ok", {Reply(200, "{}")});
  ASSERT_NE(Send(request), 0u);
  // As with default headers, the stored proxy is attached to the caller's request struct when it
  // is sent.
  ASSERT_NE(request.get()->proxy, nullptr);
  EXPECT_STREQ(request.get()->proxy->address, "10.0.0.1:8080");
  ASSERT_TRUE(m_notify.WaitForCompletions(1, kWaitMs));  // the transport goes direct
  EXPECT_EQ(m_notify.Events().back().retCode, 0u);
}

// A caller that shuts the component down from inside a notification of its own request.
class UninitFromCallback final : public webrequest::IRespondNotify {
 public:
  UninitFromCallback(webrequest::IWebRequest* web, uint32_t kind) : m_web(web), m_kind(kind) {}
  bool OnHeaderRespond(uint32_t, const char*, uint32_t) override { return Maybe(1); }
  bool OnDataRespond(uint32_t, const char*, uint32_t) override { return Maybe(2); }
  bool OnCompleteRespond(uint32_t, uint32_t, const char*, uint32_t) override { return Maybe(3); }
  bool WaitDone(int ms) {
    // Polls in steps of 10 ms, which bounds the wait if Uninit never returns from the callback.
    for (int i = 0; i < ms / 10 && !m_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_done;
  }

 private:
  bool Maybe(uint32_t kind) {
    if (kind == m_kind && !m_done) {
      // The flag is set after Uninit returns, so a finished WaitDone proves that the request's
      // thread did not wait for itself. Testing the flag first keeps a later notification from
      // calling Uninit again.
      m_web->Uninit();
      m_done = true;
    }
    return true;
  }
  webrequest::IWebRequest* const m_web;
  const uint32_t m_kind;
  // Written on the request's thread and read on the test's thread, hence atomic.
  std::atomic<bool> m_done{false};
};

TEST_F(WebRequestTest, UninitFromARequestsOwnNotificationReturnsAndNothingFollows) {
  m_server.OnPath("/ok", {Reply(200, "{}")});
  for (uint32_t kind : {1u, 2u, 3u}) {
    // The previous round shut the component down, so it needs Init before it accepts another
    // request.
    m_web->Init(nullptr);
    UninitFromCallback notify(m_web, kind);
    OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/ok"));
    ASSERT_NE(m_web->AsynRequestEx(request.get(), &notify), 0u);
    ASSERT_TRUE(notify.WaitDone(kWaitMs)) << kind;
    // The task ends on its own thread; give it time to touch what it should not.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TEST_F(WebRequestTest, UninitAbortsASlowExchangeWithinASecond) {
  m_server.OnPath("/slow", {Reply(200, "{}", 20000)});
  // The server waits 20 s and the request allows 60, so neither can end the exchange within the
  // second that is checked below.
  OwnedRequest slow(REQUEST_TYPE_GET, m_server.Url("/slow"), {}, {}, 60);
  ASSERT_NE(Send(slow), 0u);
  webrequest::Respond respond;
  // Starts at 1, which is neither success nor failure here, so the final 9999 must have come from
  // SynRequest.
  std::atomic<uint32_t> synCode{1};
  std::thread waiter([&] {
    OwnedRequest syn(REQUEST_TYPE_GET, m_server.Url("/slow"), {}, {}, 60);
    synCode = m_web->SynRequest(syn.get(), &respond);
  });
  // Both requests must be at the server before the stop, or Uninit could run before the waiting
  // thread has sent anything.
  ASSERT_TRUE(m_server.WaitForRequests(2, kWaitMs));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_web->Uninit(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  waiter.join();
  // A blocked SynRequest cannot be dropped silently, because its caller is waiting for a result;
  // it returns 9999, while the asynchronous request gets no report.
  EXPECT_EQ(synCode.load(), 9999u);
  EXPECT_EQ(m_notify.Completions(), 0u) << "a stopped request reports nothing";

  // A second Uninit is harmless and returns 0 again. Requests made in this state are refused with
  // 0 until Init is called.
  EXPECT_EQ(m_web->Uninit(), 0u);
  OwnedRequest after(REQUEST_TYPE_GET, m_server.Url("/slow"));
  WBASE_NOTIFY notify;
  EXPECT_EQ(Send(after), 0u);
  EXPECT_EQ(m_web->AsynRequest(after.get(), &notify), 0u);
  EXPECT_EQ(m_web->SynRequest(after.get(), &respond), 0u);
  EXPECT_EQ(m_web->SetProxy(nullptr), 1u);
  // Init after Uninit makes new managers.
  m_web->Init(nullptr);
  m_server.OnPath("/ok", {Reply(200, "{}")});
  OwnedRequest again(REQUEST_TYPE_GET, m_server.Url("/ok"));
  EXPECT_NE(Send(again), 0u);
  EXPECT_TRUE(m_notify.WaitForCompletions(1, kWaitMs));
}

TEST_F(WebRequestTest, EachOfManyCallersOnManyThreadsGetsItsOwnBody) {
  m_server.OnAnyPath([](const testsupport::HttpRecordedRequest& request) {
    // The padding is computed from the query, so the expected reply can be rebuilt by the caller.
    // For a=3&b=5 the query has 7 characters, and 7 * 37 % 900 gives 259 padding characters.
    return Reply(200, "{\"echo\":\"" + request.query + "\",\"pad\":\"" + std::string(request.query.size() * 37 % 900, 'x') + "\"}");
  });
  constexpr int kThreads = 8;
  constexpr int kPerThread = 8;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own recorder, so a completion sent to another caller would be missing
      // here.
      RecordingNotify notify;
      std::vector<std::unique_ptr<OwnedRequest>> requests;
      std::map<uint32_t, std::string> expected;
      for (int i = 0; i < kPerThread; ++i) {
        const std::string query = "a=" + std::to_string(t) + "&b=" + std::to_string(i);  // keys in sent order
        requests.push_back(std::make_unique<OwnedRequest>(REQUEST_TYPE_GET, m_server.Url("/echo"), query));
        // Odd numbers go out asynchronously and even ones block, so both ways run side by side on
        // each thread.
        const uint32_t id = i % 2 ? m_web->AsynRequestEx(requests.back()->get(), &notify) : 0;
        if (id) {
          expected[id] = query;
          continue;
        }
        // Every other request waits on this thread.
        webrequest::Respond respond;
        m_web->SynRequest(requests.back()->get(), &respond);
        const std::string body = respond.data ? respond.data : "";
        if (std::hash<std::string>{}(body) !=
            std::hash<std::string>{}("{\"echo\":\"" + query + "\",\"pad\":\"" + std::string(query.size() * 37 % 900, 'x') + "\"}"))
          ++mismatches;
      }
      // All asynchronous requests must be finished before this lambda ends, since notify and the
      // requests are its locals.
      if (!notify.WaitForCompletions(expected.size(), 30000)) ++mismatches;
      for (const auto& [id, query] : expected) {
        const std::string want = "{\"echo\":\"" + query + "\",\"pad\":\"" + std::string(query.size() * 37 % 900, 'x') + "\"}";
        const webtest::RespondEvent done = notify.Completion(id);
        // The asynchronous body includes its terminator, whereas the body of SynRequest above was
        // read as a C string and stops before it.
        if (std::hash<std::string>{}(done.data) != std::hash<std::string>{}(want + std::string(1, '\0'))) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Eight threads with eight requests each make 64. A lost or repeated request changes this count
  // even if the bodies happen to match.
  EXPECT_EQ(m_server.Requests().size(), size_t(kThreads * kPerThread));
}

TEST_F(WebRequestTest, RequestsOneAfterAnotherRunOnKeptThreads) {
  m_server.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return Reply(200, "{}"); });
  const long caller = syscall(SYS_gettid);
  std::set<long> threads;
  for (int i = 0; i < 20; ++i) {
    // Exchange waits for the completion, so the requests never overlap and one thread could in
    // principle serve them in turn.
    ASSERT_EQ(Exchange(REQUEST_TYPE_GET, "/ok").retCode, 0u);
    const std::vector<webtest::RespondEvent> events = m_notify.EventsOf(m_lastId);
    ASSERT_EQ(events.size(), 3u);
    for (const webtest::RespondEvent& event : events)
      EXPECT_EQ(event.thread, events.front().thread) << "one request's notifications come from one thread";
    // Notifications come from a thread of the component, so a callback must not assume it runs
    // where the request was made.
    EXPECT_NE(events.front().thread, caller);
    threads.insert(events.front().thread);
  }
  // A thread that has just finished a request may not be waiting yet when the next
  // comes, which then gets a second; never a thread per request.
  EXPECT_LT(threads.size(), 5u);
}

// A finished request is retired by the thread that ran it: the component has no thread
// of its own to wake for that, so it starts none before its first request.
TEST_F(WebRequestTest, AComponentStartsNoThreadBeforeItsFirstRequest) {
  const int before = testsupport::ThreadsOfThisProcessSettled();
  webrequest::IWebRequest* web = webtest::MakeWebRequest();
  ASSERT_NE(web, nullptr);
  // Less is allowed as well as equal, because a thread left from earlier work may end between the
  // two counts.
  EXPECT_LE(testsupport::ThreadsOfThisProcess(), before);
  web->Uninit();
  web->Release();
}

// Like a caller that keeps 16 requests going: each completion queues the next from the
// request's own thread, while Uninit comes half-way. Every request is answered once, in
// order from one thread, or dropped; none is both, and none is left without either.
class ChainedRequests final : public webrequest::IRespondNotify {
 public:
  ChainedRequests(webrequest::IWebRequest* web, std::string url) : m_web(web), m_url(std::move(url)) {}

  void Start(int inflight) {
    // The lock is held while the first requests are queued, so their notifications wait until the
    // ids are in the table. This also means that AsynRequestEx must not notify from within the
    // call, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int i = 0; i < inflight; ++i) QueueLocked();
  }
  bool WaitForCompletions(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_completed >= count; });
  }
  // Called once Uninit has returned.
  void Check() {
    std::lock_guard<std::mutex> guard(m_mutex);
    EXPECT_GT(m_completed, 0u);
    for (const auto& [id, state] : m_requests) {
      SCOPED_TRACE(id);
      // Exactly one of the two must hold: dropped, or the full sequence 123. A dropped request may
      // have had part of its notifications, for example 12, but not the completion.
      EXPECT_TRUE(state.dropped != (state.kinds == "123")) << "kinds " << state.kinds << ", dropped " << state.dropped;
      EXPECT_LE(state.threads.size(), 1u) << "one request's notifications come from one thread";
      // The thread that built this object, which is the test's own, must never have delivered a
      // notification.
      EXPECT_EQ(state.threads.count(m_caller), 0u);
    }
  }

  bool OnHeaderRespond(uint32_t id, const char*, uint32_t) override { return Add(id, '1'); }
  bool OnDataRespond(uint32_t id, const char*, uint32_t) override { return Add(id, '2'); }
  bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char*, uint32_t) override {
    EXPECT_EQ(retCode, 0u);
    // Add takes the mutex itself, so it has to come before the guard below; the other way round
    // the thread would lock itself out.
    Add(id, '3');
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_completed;
    // The next request is queued from inside the completion of the last, which keeps the number in
    // flight steady until Uninit makes the call return 0.
    QueueLocked();
    m_changed.notify_all();
    return true;
  }
  void OnRequestDropped(uint32_t id) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_requests[id].dropped = true;
  }

 private:
  struct State {
    std::string kinds;
    std::set<long> threads;
    bool dropped = false;
  };
  bool Add(uint32_t id, char kind) {
    std::lock_guard<std::mutex> guard(m_mutex);
    State& state = m_requests[id];
    state.kinds += kind;
    state.threads.insert(syscall(SYS_gettid));
    return true;
  }
  void QueueLocked() {
    // The request struct ends with this function while the exchange may still be running, so the
    // component must have taken what it needs before AsynRequestEx returns.
    OwnedRequest request(REQUEST_TYPE_GET, m_url);
    // 0 once Uninit has begun.
    if (const uint32_t id = m_web->AsynRequestEx(request.get(), this)) m_requests.try_emplace(id);
  }

  webrequest::IWebRequest* const m_web;
  const std::string m_url;
  const long m_caller = syscall(SYS_gettid);
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint32_t, State> m_requests;  // guarded by m_mutex
  size_t m_completed = 0;                // guarded by m_mutex
};

TEST_F(WebRequestTest, SixteenChainedRequestsEachEndOnceAcrossAnUninit) {
  m_server.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return Reply(200, "{}"); });
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    m_web->Init(nullptr);
    ChainedRequests chain(m_web, m_server.Url("/chain"));
    chain.Start(16);
    // With 16 in flight, 100 completions mean that the chain has renewed itself several times, so
    // Uninit meets requests in different stages.
    ASSERT_TRUE(chain.WaitForCompletions(100, kWaitMs));
    m_web->Uninit();
    // Runs after Uninit, when no further notification may come and each request must have reached
    // its one end. The chain object is still alive at this point, as the component calls into it.
    chain.Check();
  }
}

// A finished request leaves its manager's table by itself, long before Uninit; the
// manager may go as soon as the completion has come, while the task's thread is still
// in its last lines.
TEST_F(WebRequestTest, AFinishedRequestLeavesItsManagerWithoutUninit) {
  m_server.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return Reply(200, "{}"); });
  // One recorder serves all rounds, so the expected number of completions grows by one each time.
  // It also outlives each manager, which is destroyed at the end of its round.
  RecordingNotify notify;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    auto manager = std::make_unique<webrequest::CAsynRequestExManager>(nullptr);
    OwnedRequest request(REQUEST_TYPE_GET, m_server.Url("/done"));
    // The new task goes straight to the manager and is not deleted here.
    ASSERT_NE(manager->Start(webrequest::CreateTask(*request.get()), &notify), 0u);
    ASSERT_TRUE(notify.WaitForCompletions(size_t(round) + 1, kWaitMs));
    // Odd rounds destroy the manager while the task's thread may still be finishing; even rounds
    // wait for the table to empty without any stop.
    if (round % 2) continue;  // destroyed at once
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (manager->TaskCount() != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(manager->TaskCount(), 0u);
  }
}

// The server answers as if it kept the connection, then closes it: the next request
// goes out on a new one, whatever its method.
TEST_F(WebRequestTest, AConnectionTheServerClosedAfterClaimingToKeepItIsNotUsedAgain) {
  m_server.OnAnyPath([](const testsupport::HttpRecordedRequest& request) {
    HttpScriptedReply reply = Reply(200, "{\"path\":\"" + request.path + "\"}");
    // The reply promises a lasting connection that the server then closes, so a client that trusts
    // the promise would send its next request into a dead connection.
    reply.claimKeepAlive = true;
    return reply;
  });
  const struct {
    uint32_t type;
    // GET stands next to methods that are not repeated once sent. For those, choosing the dead
    // connection could not be mended by a second attempt.
    const char* path;
  } exchanges[] = {{REQUEST_TYPE_GET, "/a"}, {REQUEST_TYPE_POST, "/b"}, {REQUEST_TYPE_PUT, "/c"},
                   {REQUEST_TYPE_DELETE, "/d"}, {REQUEST_TYPE_GET, "/e"}, {REQUEST_TYPE_POST, "/f"}};
  for (const auto& exchange : exchanges) {
    SCOPED_TRACE(exchange.path);
    const webtest::RespondEvent done = Exchange(exchange.type, exchange.path, "{\"k\":1}");
    EXPECT_EQ(done.retCode, 0u);
    EXPECT_EQ(done.data, "{\"path\":\"" + std::string(exchange.path) + "\"}" + std::string(1, '\0'));
  }
  const std::vector<testsupport::HttpRecordedRequest> requests = m_server.Requests();
  ASSERT_EQ(requests.size(), std::size(exchanges)) << "each went out once";
  // Six exchanges need six connections. Together with the count above, this shows that fresh
  // connections were used from the start and not after a failed try.
  EXPECT_EQ(m_server.Connections(), std::size(exchanges));
}

TEST_F(WebRequestTest, TraceLinesMaskSecrets) {
  m_server.OnPath("/login", {Reply(200, "{}")});
  // Trace lines go to standard output, so capturing has to begin before the request is sent.
  testing::internal::CaptureStdout();
  Exchange(REQUEST_TYPE_POST, "/login?access_token=tok123", "username=bob&password=hunter2");
  const std::string out = testing::internal::GetCapturedStdout();
  // The secret is masked in the URL as well as in the parameters, and the parameters appear in the
  // caller's order, not sorted as they are sent.
  EXPECT_NE(out.find("Request[" + std::to_string(m_lastId) + "] host:" + m_server.Url("/login?access_token=***") +
                     ". param:username=bob&password=***. retCode:0.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("hunter2"), std::string::npos);
  EXPECT_EQ(out.find("tok123"), std::string::npos);
  // The server still got the real values.
  ASSERT_EQ(m_server.Requests().size(), 1u);
  // Masking works on the trace text alone: the server receives the password itself, with the keys
  // in ascending order.
  EXPECT_EQ(m_server.Requests()[0].body, "password=hunter2&username=bob");
  // The final log line may end in CR LF or in LF; the two counts are added so that either form
  // passes, but it must appear once.
  EXPECT_EQ(m_log.Count("Request[" + std::to_string(m_lastId) + "] retCode:0.\r\n") +
                m_log.Count("Request[" + std::to_string(m_lastId) + "] retCode:0.\n"),
            1u);
}

}  // namespace
