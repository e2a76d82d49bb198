// The sign-up, meeting information and record-sharing pages over the scriptable web
// view: the envelopes they send (read back with jq), the answers to "initPage", which
// page messages reach which page, starting a meeting from the information page, the
// share page's failures and viewers, and texts that end a line in a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/TempDir.h"
#include "tests/webbridge/WebBridgeFixture.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/files/KQShareRecordFileWebVC.h"
#include "ui/home/invite/KQMeetingInfoController.h"
#include "ui/home/web/KQH5AnswerModels.h"
#include "ui/home/web/KQRegisterViewController.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"
#include "ui/home/web/KQScheduleMeetingViewController.h"

namespace webtest {
namespace {

constexpr const char* kRegisterUrl = "https://front.test/pages/register";
constexpr const char* kRoomInfoUrl = "https://front.test/pages/room";
constexpr const char* kFileShareUrl = "https://front.test/pages/share";
constexpr const char* kHomepage = "https://front.test/kqapi";

// Like the other test file's Envelope, but with the page name as a parameter. The data is again
// pasted in as it stands, so it has to be valid JSON: "7" gives "data":7, which one of the share
// tests uses on purpose.
std::string PageEnvelope(const std::string& identity, const std::string& page, const std::string& data = "{}") {
  return R"({"identity":")" + identity + R"(","page":")" + page + R"(","type":1,"data":)" + data + "}";
}

// jq's compact output of the filter over the JSON text, without the final newline.
std::string Jq(const std::string& json, const std::string& filter) {
  // The filter goes through a file, so its quotes and brackets never meet the shell. Both streams
  // are temporaries that close at the end of their statements, so jq reads complete files. The
  // directory has to live until the pipe is closed.
  testsupport::TempDir dir;
  std::ofstream(dir / "in.json") << json;
  std::ofstream(dir / "filter.jq") << filter;
  // Error output is merged in, so a broken filter or malformed JSON shows jq's own message in the
  // failed comparison and not just an empty text.
  const std::string command = "jq -c -f '" + (dir / "filter.jq") + "' '" + (dir / "in.json") + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The JSON texts handed to PageMessageHandle, in order.
std::vector<std::string> SentJson(KQWebViewController& controller) {
  std::vector<std::string> sent;
  const std::string prefix = "PageMessageHandle(";
  for (const auto& script : WKFakeWebBackend::of(*controller.webView())->scripts()) {
    // The prefix test comes first, so back() is never called on an empty script. The prefix has 18
    // characters: PageMessageHandle({"type":0}) is 29 long, and 29 - 18 - 1 leaves the 10
    // characters of {"type":0}. Scripts of another form are passed over.
    if (script.rfind(prefix, 0) == 0 && script.back() == ')')
      sent.push_back(script.substr(prefix.size(), script.size() - prefix.size() - 1));
  }
  return sent;
}

// Adds what these pages need to the signed-in user of the base: their addresses in the page table,
// a stored interface home page, and a running meeting in room 9001 that the information page
// reports.
class WebPages : public WebBridge {
 protected:
  void SetUp() override {
    // Has to run first, because the lines below add to the page table that the base sets up.
    WebBridge::SetUp();
    auto pages = MeetingFrontService::instance()->H5AddressDict;
    for (auto [page, url] : {std::pair{"register", kRegisterUrl}, std::pair{"roomInfo", kRoomInfoUrl},
                             std::pair{"fileShare", kFileShareUrl}}) {
      auto entry = NSMutableDictionary::make();
      entry->setObject(NSString::from(url), NSString::from("url"));
      pages->setObject(entry, NSString::from(page));
      WKFakeWebBackend::pages()[url].text = page;
    }
    // With this stored, interfaceDomain is present in the answers, and the key lists expected
    // below count on it.
    auto urls = NSMutableDictionary::make();
    urls->setObject(NSString::from(kHomepage), NSString::from("INTERFACE_HOMEPAGE"));
    NSUserDefaults::standardUserDefaults().setObject(urls, "MeetingFrontURL");
    // The tests can reach this object through m_meeting and change the room while a page is open.
    auto room = std::make_shared<RoomInfoObj>();
    room->dwRealRoomID = 9001;
    m_meeting.runningRoom = room;
  }
  std::shared_ptr<KQShareRecordFileWebVC> OpenShare(const std::string& fileName = "Weekly sync.mp4", int64_t id = 42) {
    // The file name and id are set in the hook that runs before the view loads, so the page has
    // them from the start.
    return Open<KQShareRecordFileWebVC>([&](KQShareRecordFileWebVC& share) {
      share.fileName = fileName;
      share.rescID = id;
    });
  }
  // The page after an "initPage" of its own page name: its JSON answers.
  std::vector<std::string> InitPage(KQWebViewController& controller, const std::string& page) {
    // Returns what has been sent since the page opened, not just the newest answer: a second call
    // on the same controller gives two texts.
    Fake(controller).postMessage("NativeMessageHandle", PageEnvelope("initPage", page));
    Pump();
    return SentJson(controller);
  }
  // The texts of the "分享失败"-style alerts that come up, each dismissed with OK.
  void CollectAlerts(std::vector<std::string>* texts) {
    // Queues a function that looks for a running alert and posts itself again, 100 runs in total.
    // It goes on after the first alert, so a second one would be collected too and break the
    // comparison. Call it before the message that raises the alert, and keep the vector alive
    // while the polling lasts.
    auto attempt = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *attempt = [attempt, tries, texts] {
      if (auto alert = KQAlertWindowController::running()) {
        texts->push_back(alert->messageLab()->stringValue());
        alert->okBtn()->performClick();
      }
      // The function holds itself through the shared pointer, so emptying it after the last run is
      // what frees it.
      if (++*tries < 100) NSRunLoop::post(*attempt);
      else *attempt = nullptr;
    };
    NSRunLoop::post(*attempt);
  }

  testsupport::FakeMeetingWindow m_meeting{[](const std::string&) {}};
};

// The envelope as the page receives it, read with jq.
TEST_F(WebPages, EnvelopesCarryTheCommonPayloadTypeZeroAndThePagesOwnFields) {
  // Left without its closing bracket so that cases can extend it. The information page appends its
  // own keys, and the register page drops the opening bracket with substr(1) and puts its keys in
  // front. This works because the list is sorted and those keys sort after or before the common
  // ones.
  const std::string common = R"(["interfaceDomain:string","language:string","oauthVerify:string","result:number")";
  // Lists key and JSON type, so an integer sent as a text fails here. {"room":9001,"token":"t"}
  // gives ["room:number","token:string"]. Since the whole list is compared, an extra key fails as
  // well.
  const std::string kinds = ".data | to_entries | map(.key + \":\" + (.value | type)) | sort";
  struct Case {
    const char* what;
    std::function<std::string()> send;  // the JSON the page got
    // Some rows point into the text of kinds, which therefore has to stay unchanged as long as the
    // table is in use.
    const char* filter;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"sent for no page message",
       [&] {
         auto info = Open<KQMeetingInfoController>();
         KQAppToH5Model plain;
         info->sendMessageToWeb(plain);
         // at() throws when no envelope was sent, so the row fails there and does not read past
         // the end.
         return SentJson(*info).at(0);
       },
       "[has(\"identity\"), has(\"page\"), has(\"json\"), .type, (keys | sort)]",
       R"([false,false,false,0,["data","type"]])"},
      {"the common payload",
       [&] {
         auto info = Open<KQMeetingInfoController>();
         KQAppToH5Model plain;
         info->sendMessageToWeb(plain);
         return SentJson(*info).at(0);
       },
       ".data | [.interfaceDomain, .result, (.oauthVerify | startswith(\"Basic \")), (.language | length > 0)]",
       R"(["https://front.test/kqapi",0,true,true])"},
      {"integers at 0, unset texts absent",
       [&] {
         auto info = Open<KQMeetingInfoController>();
         // The model is sent through the information page although it belongs to the detail page,
         // because only its own output matters here. Untouched integers are written as 0, while an
         // untouched token is left out.
         KQMeetingDetailModel detail;
         info->sendMessageToWeb(detail);
         return SentJson(*info).at(0);
       },
       ".data | [.room, .userId, .openAudio, .openCamera, has(\"token\")]", "[0,0,0,0,false]"},
      {"unset share fields",
       [&] {
         auto info = Open<KQMeetingInfoController>();
         KQShareRecordFileModel share;
         // The payload object exists but nothing in it is set, so manual is 0. The real share page
         // answers with manual 1, as a later row shows.
         share.data = std::make_shared<KQShareRecordFileData>();
         info->sendMessageToWeb(share);
         return SentJson(*info).at(0);
       },
       ".data | [.manual, .returnViewer, has(\"token\"), has(\"type\"), has(\"resource\")]", "[0,0,false,false,false]"},
      {"register",
       [&] {
         auto page = Open<KQRegisterViewController>();
         return InitPage(*page, "register").at(0);
       },
       kinds.c_str(),
       R"(["agentCode:string","clientSource:string","clientVersion:string",)" + common.substr(1) + "]"},
      {"register's values", [&] { return InitPage(*Open<KQRegisterViewController>(), "register").at(0); },
       "[.identity, .page, .type, .data.clientSource]", R"(["initPage","register",0,"mac"])"},
      {"roomInfo", [&] { return InitPage(*Open<KQMeetingInfoController>(), "roomInfo").at(0); }, kinds.c_str(),
       common + R"(,"room:number","token:string"])"},
      {"roomInfo's values", [&] { return InitPage(*Open<KQMeetingInfoController>(), "roomInfo").at(0); },
       "[.identity, .page, .type, .data.room, .data.token]", std::string(R"(["initPage","roomInfo",0,9001,")") + kToken + "\"]"},
      {"fileShare", [&] { return InitPage(*OpenShare(), "fileShare").at(0); }, kinds.c_str(),
       R"(["interfaceDomain:string","language:string","manual:number","oauthVerify:string","resource:array",)"
       R"("result:number","returnViewer:number","token:string","type:string"])"},
      {"fileShare's values", [&] { return InitPage(*OpenShare(), "fileShare").at(0); },
       "[.data.type, .data.manual, .data.returnViewer]", R"(["serverRecordFile",1,0])"},
      {"one resource of the window's file", [&] { return InitPage(*OpenShare(), "fileShare").at(0); },
       ".data.resource | [length, (.[0] | keys), (.[0].rescId | type), .[0].fileName, .[0].rescId]",
       R"([1,["fileName","rescId"],"number","Weekly sync.mp4",42])"},
      {"meetingDetail", [&] { return InitPage(*Open<KQScheduleMeetingDetailViewController>(), "meetingDetail").at(0); },
       kinds.c_str(),
       R"(["interfaceDomain:string","language:string","oauthVerify:string","openAudio:number","openCamera:number",)"
       R"("result:number","room:number","token:string","userId:number"])"},
      {"createMeeting", [&] { return InitPage(*Open<KQScheduleMeetingViewController>(), "createMeeting").at(0); },
       kinds.c_str(), R"(["interfaceDomain:string","language:string","nickName:string","oauthVerify:string",)"
                      R"("result:number","token:string","userId:number"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = c.send();
    // The raw envelope is printed with a failure, since the filter's result shows only a part of
    // it.
    EXPECT_EQ(Jq(json, c.filter), c.expected) << json;
  }
}

// The page's language follows the core's code; without one, the string table's default.
TEST_F(WebPages, LanguageCodesGiveThePagesLanguage) {
  auto* container = ConfDataContainerAdaptor::getInstance();
  const std::string saved = container->str_appLanCodeString();
  const std::string fallback = KQCommonString::instance().getDefaultLanguage();
  // The default language depends on where the tests run, so the expected page form is worked out
  // from its prefix: a default starting with zh-Hant gives zh-tw, and one that is not Chinese
  // gives en-us.
  const char* fallbackH5 = fallback.rfind("zh-Hans", 0) == 0   ? "zh-cn"
                           : fallback.rfind("zh-Hant", 0) == 0 ? "zh-tw"
                                                                : "en-us";
  // The empty code is the row that falls back to the default; the other three are converted
  // directly.
  const std::pair<std::string, std::string> rows[] = {
      {"zh-Hans-CN", "zh-cn"}, {"zh-Hant-TW", "zh-tw"}, {"en", "en-us"}, {"", fallbackH5}};
  for (const auto& [code, h5] : rows) {
    SCOPED_TRACE("core code \"" + code + "\"");
    container->setStr_appLanCodeString(code);
    auto page = Open<KQRegisterViewController>();
    EXPECT_EQ(Jq(InitPage(*page, "register").at(0), ".data.language"), "\"" + h5 + "\"");
  }
  // The container outlives the test, so the code it held before has to be put back.
  container->setStr_appLanCodeString(saved);
}

TEST_F(WebPages, EveryInitPageGetsAFreshAnswerFromTheCurrentState) {
  auto info = Open<KQMeetingInfoController>();
  // The result is not needed yet, because the second call returns this answer as well.
  InitPage(*info, "roomInfo");
  // The room is changed in place and the account replaced while the page stays open. A payload
  // built once at loading would still show 9001 and the old token in the second answer.
  m_meeting.runningRoom->dwRealRoomID = 9002;
  meetingmanager::RespondTokenInfo account;
  account.access_token = "tok-later";
  meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(account);
  const auto sent = InitPage(*info, "roomInfo");
  ASSERT_EQ(sent.size(), 2u);
  // The first envelope has to keep the old values, which shows that the later change did not reach
  // back into it.
  EXPECT_EQ(Jq(sent[0], "[.data.room, .data.token]"), std::string("[9001,\"") + kToken + "\"]");
  EXPECT_EQ(Jq(sent[1], "[.data.room, .data.token]"), "[9002,\"tok-later\"]");
  info->back();
}

TEST_F(WebPages, ARegisteredAccountWithoutAHandlerOnlyClosesThePage) {
  for (bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "with a handler" : "without one");
    // The page is pushed over another controller so that closing it has something to return to,
    // and so that the window can be seen to survive.
    auto window = NSWindow::make(NSMakeRect(0, 0, 640, 480), NSWindowStyleMaskTitled);
    auto below = std::make_shared<KQViewController>();
    window->setContentViewController(below);
    window->makeKeyAndOrderFront();
    auto page = std::make_shared<KQRegisterViewController>();
    // The callback writes here by reference, so this has to outlive the page's message. It stays
    // empty in the round without a handler.
    std::vector<std::string> got;
    // Set before the page is pushed, so the callback is in place by the time the page can report
    // an account.
    if (handler)
      page->registerCallBack = [&got](const std::shared_ptr<KQRegistSuccessModel>& result) {
        got = {result->registData->userName->utf8(), result->registData->passWord->utf8()};
      };
    pushViewController(*below, page);
    Pump();
    auto& fake = Fake(*page);
    fake.postMessage("NativeMessageHandle",
                     PageEnvelope("registSuccess", "register", R"({"userName":"bob","passWord":"Pa55-w0rd!"})"));
    Pump();
    // The page closes in both rounds, so closing must not depend on whether someone listens for
    // the account.
    EXPECT_FALSE(page->presentingViewController()) << "closed";
    EXPECT_EQ(fake.handlers(), (std::vector<std::string>{"+NativeMessageHandle", "-NativeMessageHandle"}));
    // registSuccess is a report and not a question, so the page gets no envelope back.
    EXPECT_TRUE(SentJson(*page).empty());
    EXPECT_EQ(m_calls, std::vector<std::string>{});
    EXPECT_EQ(got, (handler ? std::vector<std::string>{"bob", "Pa55-w0rd!"} : std::vector<std::string>{}));
    EXPECT_TRUE(window->isVisible()) << "the window stays";
    window->close();
  }
}

TEST_F(WebPages, StartMeetingJoinsANumericRoomWithJoinTypeZeroAndAnythingElseAnswersOne) {
  struct Case {
    const char* data;
    bool joins;
    const char* result;
    int step = 2;  // the application step: home
  };
  const std::vector<std::string> joined = {"network", "join type 0", "cache", "room 123",
                                           "reconnect NO", "startup shown", "startup started", "home hidden"};
  // The page lives in the running meeting's invitation window: there a start that the
  // entry refuses is told, not answered as started.
  const Case cases[] = {{R"({"room":123})", true, "0"},       {R"({"room":"123"})", true, "0"},
                        {R"({"room":"abc"})", false, "1"},    {R"({})", false, "1"},
                        {R"({"room":[123]})", false, "1"},    {R"({"room":123})", false, "1", 3},
                        {R"({"room":"123"})", false, "1", 4}};
  for (const auto& c : cases) {
    // Two rows share the data {"room":123} and differ only in the step, so the trace has to name
    // both.
    SCOPED_TRACE(std::string(c.data) + " at step " + std::to_string(c.step));
    m_calls.clear();
    // The fake window is shared by the rows, and a successful join hides it, so both values are
    // set again each time.
    m_window.step = c.step;
    m_window.hidden = false;
    auto info = Open<KQMeetingInfoController>();
    auto& fake = Fake(*info);
    const size_t loads = fake.loads().size();
    fake.postMessage("NativeMessageHandle", PageEnvelope("startMeeting", "roomInfo", c.data));
    Pump();
    // A refusal leaves the trace empty: the start stops before the first recorded step, so nothing
    // has to be undone.
    EXPECT_EQ(m_calls, c.joins ? joined : std::vector<std::string>{});
    const auto sent = SentJson(*info);
    ASSERT_EQ(sent.size(), 1u);
    // The rows at steps 3 and 4 name a valid room and still answer 1. The result tells whether the
    // meeting was started, not whether the number could be read.
    EXPECT_EQ(Jq(sent[0], "[.identity, .page, .data.result]"), std::string(R"(["startMeeting","roomInfo",)") + c.result + "]");
    EXPECT_EQ(fake.loads().size(), loads + (c.joins ? 1 : 0)) << "reloaded after a start only";
    info->back();
  }
}

// Only the page's own identities run, only from its origin, and nothing reaches a page
// the view navigated away from.
TEST_F(WebPages, EachPageAnswersOnlyItsOwnMessagesFromItsOwnOrigin) {
  struct Page {
    const char* name;
    std::function<std::shared_ptr<KQWebViewController>()> open;
    std::vector<std::string> others;  // identities of the other pages
  };
  // The foreign identities include ones that are valid on the neighbouring pages, so a table
  // shared between pages would fail. "initpage" in small letters shows that identities are matched
  // with their case.
  const std::vector<Page> pages = {
      {"register", [&] { return Open<KQRegisterViewController>(); }, {"startMeeting", "shareFinished", "roomInfo"}},
      {"roomInfo", [&] { return Open<KQMeetingInfoController>(); }, {"registSuccess", "shareFinished", "loadUrl"}},
      {"fileShare", [&] { return OpenShare(); }, {"registSuccess", "startMeeting", "initpage"}},
  };
  WKFakeWebBackend::pages()["https://elsewhere.test/"] = {};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    m_calls.clear();
    auto controller = page.open();
    auto& fake = Fake(*controller);
    // The data carries both a room and a result, so a handler run by mistake would find the fields
    // it needs and leave a trace in the calls, the answers or the handler history.
    for (const auto& identity : page.others)
      fake.postMessage("NativeMessageHandle", PageEnvelope(identity, page.name, R"({"room":123,"result":0})"));
    // Here the identity and page name are right, so only the frame's origin can be the reason for
    // the silence.
    fake.postMessage("NativeMessageHandle", PageEnvelope("initPage", page.name), {false, "https://evil.test"});
    Pump();
    EXPECT_TRUE(SentJson(*controller).empty());
    EXPECT_EQ(m_calls, std::vector<std::string>{});
    EXPECT_EQ(fake.handlers(), std::vector<std::string>{"+NativeMessageHandle"}) << "the page stays";
    // From here on the page is asked again after it has left its address, once as the page now
    // shown and once with the front origin named. Neither may bring an envelope.
    controller->webView()->loadRequest({"https://elsewhere.test/"});
    Pump();
    fake.postMessage("NativeMessageHandle", PageEnvelope("initPage", page.name));
    fake.postMessage("NativeMessageHandle", PageEnvelope("initPage", page.name), {true, "https://front.test"});
    Pump();
    EXPECT_TRUE(SentJson(*controller).empty()) << "no envelope after a navigation away";
    // No initPage was accepted in this test, so the token had no reason to reach the log.
    EXPECT_FALSE(LogHas(kToken));
    controller->back();
  }
}

// U+2028 and U+2029 end a line in a script: the answer writes them escaped, and the
// page reads the text back intact.
TEST_F(WebPages, LineSeparatorsInATextReachThePageIntact) {
  const std::string name = "Plan\u2028A\u2029B.mp4";
  auto share = OpenShare(name);
  const auto sent = InitPage(*share, "fileShare");
  ASSERT_EQ(sent.size(), 1u);
  // These two look for the raw characters and the next one for the six-character escapes. Both are
  // needed: a text with the characters simply dropped would pass the first pair alone.
  EXPECT_EQ(sent[0].find("\u2028"), std::string::npos);
  EXPECT_EQ(sent[0].find("\u2029"), std::string::npos);
  EXPECT_NE(sent[0].find("Plan\\u2028A\\u2029B.mp4"), std::string::npos);
  // jq decodes the escapes and prints the characters themselves, so an exact match with the
  // original name shows that nothing was lost.
  EXPECT_EQ(Jq(sent[0], ".data.resource[0].fileName"), "\"" + name + "\"");
  share->back();
}

TEST_F(WebPages, AShareFinishedThatIsNoSuccessShowsTheShareFailureAlert) {
  struct Case {
    const char* what;
    const char* data;
  };
  // The rows with a wrong or missing result and with another type still name a viewer, so it is
  // the result or the type that makes them fail and not an empty list. A null data pointer stands
  // for an envelope with no data member.
  const Case cases[] = {
      {"no data", nullptr},
      {"data that is no object", "7"},
      {"a result other than 0", R"({"result":1,"type":"serverRecordFile","viewer":[7]})"},
      {"no result", R"({"type":"serverRecordFile","viewer":[7]})"},
      {"another type", R"({"result":0,"type":"localRecordFile","viewer":[7]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto share = OpenShare();
    std::vector<std::string> alerts;
    // Has to be queued before the message is posted, so that something is there to dismiss the
    // alert when it runs.
    CollectAlerts(&alerts);
    Fake(*share).postMessage("NativeMessageHandle",
                             c.data ? PageEnvelope("shareFinished", "fileShare", c.data)
                                    : R"({"identity":"shareFinished","page":"fileShare","type":1})");
    Pump();
    // Comparing the whole vector also checks that the alert comes up exactly once.
    EXPECT_EQ(alerts, std::vector<std::string>{KQCommonString::getCommonStringByKey("分享失败")->utf8()});
    EXPECT_TRUE(SentJson(*share).empty());
    share->back();
  }
}

// Viewer entries that are no whole user ids are skipped, each with a log line.
TEST_F(WebPages, ViewerEntriesThatAreNoWholeNumbersAreSkippedAndLogged) {
  struct Case {
    const char* viewers;
    std::vector<int64_t> ids;
    size_t skipped;
  };
  // The third row has ten entries: 7 and 8 are kept and the other eight are skipped. The fourth
  // tests the upper limit: 2147483647, the largest signed 32-bit value, is kept, and 2147483648 is
  // one too many. Texts of digits count as ids, so "8" gives 8, and kept ids stay in their order.
  const Case cases[] = {
      {"[7,8]", {7, 8}, 0},
      {R"([7,"8"])", {7, 8}, 0},
      {R"([7,1.5,"x",-3,0,null,true,{},"12a",8])", {7, 8}, 8},
      {R"(["99999999999",2147483648,2147483647])", {2147483647}, 2},
      {"[]", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewers);
    // The skipped lines are counted per row, so those of the row before have to go.
    m_log.clear();
    // No page is opened: the body is parsed as a page message and handed straight to the static
    // method, which leaves the alerts and the share itself out of this test.
    auto message = KQH5ToAppModel::fromMessageBody(
        PageEnvelope("shareFinished", "fileShare",
                 std::string(R"({"result":0,"type":"serverRecordFile","viewer":)") + c.viewers + "}"));
    ASSERT_TRUE(message);
    EXPECT_EQ(KQShareRecordFileWebVC::viewersOfMessage(*message), c.ids);
    size_t logged = 0;
    // The comparison is evaluated first and adds 1 for a matching line and 0 for another.
    for (const auto& line : m_log) logged += line.find("skipped: not a user id") != std::string::npos;
    EXPECT_EQ(logged, c.skipped);
  }
}

}  // namespace
}  // namespace webtest
