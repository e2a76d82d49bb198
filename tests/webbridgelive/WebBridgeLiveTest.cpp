// The web page bridge over WebKitGTK under Xvfb, its test page served by nginx over TLS
// with the loopback certificate trusted through the setting: the page's initPage answer,
// startMeeting, certificates that fail, a server that stops and comes back, and the
// pictures of the loading overlay and the page.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/webkit/WebKitGtkBackend.h"
#include "tests/support/NginxServer.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/webbridgelive/LiveWebKit.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

namespace {

using Detail = KQScheduleMeetingDetailViewController;
// Upper limit for one wait, not a fixed delay: waits stop as soon as their condition holds. A
// condition that calls AnswerCount runs a wait of its own inside the outer one, under the same
// limit.
constexpr uint32_t kWaitMs = 20000;
constexpr const char* kToken = "live-tok-4242";

using livewebkit::ReadFile;

// Stands in for the meeting data store while a test runs. It registers itself on construction and
// unregisters on destruction, and notes its calls in the list it shares with the other fakes, so
// the order across all of them can be compared.
class JoinStore final : public IMeetingDataStore {
 public:
  explicit JoinStore(std::vector<std::string>* calls) : m_calls(calls) { UiServices::setMeetingDataStore(this); }
  ~JoinStore() override { UiServices::setMeetingDataStore(nullptr); }
  // The join type is copied into the returned object as well as noted, so the caller gets back a
  // login parameter that matches its request.
  Id loginParamForJoin(const JoinLoginFields& fields) override {
    m_calls->push_back("join type " + std::to_string(fields.nJoinType));
    auto login = std::make_shared<LoginParamObj>();
    login->nJoinType = fields.nJoinType;
    return login;
  }
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override {
    m_calls->push_back("room " + std::to_string(room->dwRoomID));
  }

 private:
  // Borrowed from the fixture, which must keep the list alive longer than this store.
  std::vector<std::string>* m_calls;
};

// Display and server are made once for the suite; the page address, account, user and settings are
// set anew for each test. A test opens the detail page with OpenDetail, lets the run loop turn
// until the page has recorded enough answers, then compares that record and m_calls with what it
// expects.
class WebBridgeLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installed = livewebkit::StartOnXvfb(&xvfb);
    // StartOnXvfb assigns xvfb before it can fail, so the pointer is valid here. Without a display
    // nginx stays null, and the first assertion in SetUp ends each test before nginx is used.
    if (xvfb->display().empty()) return;
    nginx = new testsupport::NginxServer();
    for (const char* name : {"meetingDetail.html", "framed.html", "hostile.html", "away.html"}) {
      // ReadFile returns empty text for a file it cannot open, so a missing fixture shows up later
      // as a page that never answers rather than as an error here.
      nginx->AddFile(std::string("/web/") + name, ReadFile(std::string(CORVA_SOURCE_DIR) + "/tests/data/web/" + name));
    }
  }
  static void TearDownTestSuite() {
    WKWebView::setBackendFactory(nullptr);
    // Null when no display came up, which delete accepts.
    delete nginx;
    delete xvfb;
  }
  void SetUp() override {
    ASSERT_TRUE(installed) << "WebKitGTK did not start";
    // Starts the server for the first test, and again after a test that left it stopped.
    ASSERT_TRUE(nginx->Running() || nginx->Start()) << nginx->ErrorLog();
    NSUserDefaults::resetStandardUserDefaults();
    // Trust is given to one host together with one certificate file.
    // UntrustedCertificatesFailTheLoad relies on this entry not covering the other two addresses.
    auto trusted = NSMutableDictionary::make();
    trusted->setObject(NSString::from("127.0.0.1"), NSString::from("host"));
    trusted->setObject(NSString::from(nginx->LoopbackCertificateFile()), NSString::from("certificate"));
    NSUserDefaults::standardUserDefaults().setObject(trusted, KQWebViewController::kTrustedCertificateKey);
    // Must come before SetPage, which replaces the whole dictionary; TearDown puts this one back.
    m_savedPages = MeetingFrontService::instance()->H5AddressDict;
    SetPage(nginx->HttpsUrl("/web/meetingDetail.html"));
    meetingmanager::RespondTokenInfo account;
    account.access_token = kToken;
    meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(account);
    auto me = std::make_shared<TagUserInfoObj>();
    me->userId = 7;
    KQDataManager::shared().setMyUserInfo(me);
    // Microphone and camera get different values, so an answer that mixed them up would fail:
    // openAudio is expected as 1 and openCamera as 0.
    KQDataManager::shared().setIsOpenMicrophone(true);
    KQDataManager::shared().setIsOpenCamera(false);
  }
  void TearDown() override {
    // The condition is never true, so this turns the loop for the full 100 ms. Work still queued
    // can then run while the fakes exist, since the fixture's members are destroyed only after
    // TearDown.
    NSRunLoop::runUntil([] { return false; }, 100);
    MeetingFrontService::instance()->H5AddressDict = m_savedPages;
    meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(meetingmanager::RespondTokenInfo{});
    KQDataManager::clearData();
    NSUserDefaults::resetStandardUserDefaults();
  }
  // Leaves a dictionary with the single entry "meetingDetail". Call it before OpenDetail, so that
  // the view finds the address.
  static void SetPage(const std::string& url) {
    auto pages = NSMutableDictionary::make();
    auto entry = NSMutableDictionary::make();
    entry->setObject(NSString::from(url), NSString::from("url"));
    pages->setObject(entry, NSString::from("meetingDetail"));
    MeetingFrontService::instance()->H5AddressDict = pages;
  }
  // The page's own record of its loads and the answers it got.
  static rapidjson::Document PageState(Detail& detail) {
    std::string text;
    bool done = false;
    // The result arrives through a callback, so the loop has to turn until done is set; text is
    // filled first.
    detail.webView()->evaluateJavaScript("state()", [&](const std::string& result, const NSError*) {
      text = result;
      done = true;
    });
    NSRunLoop::runUntil([&] { return done; }, kWaitMs);
    // The result is a JSON string that itself holds JSON, hence two parses: "{\"loads\":1}" with
    // its quotes becomes {"loads":1}, then an object. If either step fails, or nothing came in
    // time, the caller gets an empty object and can still call HasMember.
    rapidjson::Document quoted;
    quoted.Parse(text.c_str());
    rapidjson::Document state;
    if (quoted.IsString()) state.Parse(quoted.GetString());
    if (!state.IsObject()) state.SetObject();
    return state;
  }
  // Gives 0 while the page is not ready or has no record, so it can be polled from the moment the
  // view opens.
  static size_t AnswerCount(Detail& detail) {
    auto state = PageState(detail);
    return state.HasMember("answers") ? state["answers"].Size() : 0;
  }
  std::shared_ptr<Detail> OpenDetail(int64_t room) {
    auto detail = std::make_shared<Detail>();
    detail->roomId = room;
    // The fixture holds the window, because only the controller is returned. The picture test's
    // coordinates depend on the 800x600 size.
    m_window = NSWindow::make({{0, 0}, {800, 600}});
    m_window->setContentViewController(detail);
    return detail;
  }
  // Waits for the Back / Retry alert and presses one of its buttons; true when it came.
  static bool PressOnLoadFailure(bool retry, const std::function<void()>& before = nullptr) {
    // The alert runs a modal session of its own: the press is a task of that session.
    auto pressed = std::make_shared<bool>(false);
    // The function sits behind a shared pointer so that it can post itself again. It also captures
    // that pointer, a cycle that would keep it alive for good; replacing it with an empty function
    // breaks the cycle.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [=] {
      auto alert = KQAlertWindowController::running();
      if (!alert) {
        // No alert yet: look again in 20 ms.
        NSRunLoop::postAfter(20, *attempt);
        return;
      }
      EXPECT_EQ(alert->messageLab()->stringValue(),
                KQCommonString::getCommonStringByKey("PageFailedLoadPleaseTryAgain")->utf8());
      // Runs while the alert is still up, so a server started here is ready before Retry loads the
      // page.
      if (before) before();
      (retry ? alert->okBtn() : alert->cancelBtn())->performClick();
      *pressed = true;
      *attempt = [] {};
    };
    NSRunLoop::post(*attempt);
    const bool came = NSRunLoop::runUntil([&] { return *pressed; }, kWaitMs);
    // On timeout this ends the polling too: a copy still queued that finds no alert posts only the
    // empty function.
    if (!came) *attempt = [] {};
    return came;
  }

  static testsupport::XvfbServer* xvfb;
  static testsupport::NginxServer* nginx;
  static bool installed;
  testsupport::TempHome m_home;
  std::shared_ptr<NSMutableDictionary> m_savedPages;
  std::shared_ptr<NSWindow> m_window;
  // Declared before the fakes that take its address, so it is built before them and destroyed
  // after them.
  std::vector<std::string> m_calls;
  testsupport::FakeSignedInUser m_user;
  testsupport::FakeFrontServices m_front{&m_calls};
  testsupport::FakeStartupRoomWindow m_startup{&m_calls};
  testsupport::FakeHomeWindow m_homeWindow{&m_calls};
  JoinStore m_store{&m_calls};
};

testsupport::XvfbServer* WebBridgeLive::xvfb = nullptr;
testsupport::NginxServer* WebBridgeLive::nginx = nullptr;
bool WebBridgeLive::installed = false;

TEST_F(WebBridgeLive, TheDetailPageGetsItsInitPageAnswer) {
  auto detail = OpenDetail(123);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 1; }, kWaitMs));
  auto state = PageState(*detail);
  // A reference into state, which therefore has to stay a named local while the answer is read.
  const auto& answer = state["answers"][0];
  EXPECT_STREQ(answer["identity"].GetString(), "initPage");
  EXPECT_STREQ(answer["page"].GetString(), "meetingDetail");
  EXPECT_EQ(answer["type"].GetInt(), 0);
  const auto& data = answer["data"];
  EXPECT_EQ(data["room"].GetInt64(), 123);
  EXPECT_EQ(data["userId"].GetInt64(), 7);
  EXPECT_EQ(data["openAudio"].GetInt(), 1);
  EXPECT_EQ(data["openCamera"].GetInt(), 0);
  EXPECT_STREQ(data["token"].GetString(), kToken);
  // The expected header is the Basic scheme over id, colon and secret: "id:secret" would give
  // "Basic aWQ6c2VjcmV0".
  const std::string pair =
      GlobalMethods::buildSetting("OAuthClientIdPublic") + ":" + GlobalMethods::buildSetting("OAuthSecretPublic");
  EXPECT_EQ(std::string(data["oauthVerify"].GetString()),
            "Basic " + KQTools::base64EncodeString(*NSString::from(pair))->utf8());
  EXPECT_EQ(std::string(data["language"].GetString()), GlobalMethods::h5CurrentLanguage()->utf8());
  EXPECT_FALSE(data.HasMember("interfaceDomain")) << "none stored";
  detail->back();
}

TEST_F(WebBridgeLive, StartMeetingWithTextOrNumberStartsTheRoomAndReloadsButNotWithLetters) {
  struct Case {
    const char* room;  // as the page's script writes it
    bool starts;
  };
  for (const Case& c : {Case{"'123'", true}, Case{"123", true}, Case{"'abc'", false}}) {
    SCOPED_TRACE(c.room);
    // All three cases run in one fixture, so calls from the case before must go.
    m_calls.clear();
    auto detail = OpenDetail(123);
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 1; }, kWaitMs));
    // The page's record outlives a reload, so loads is compared with its value before the post,
    // not with a fixed number.
    const int loadsBefore = PageState(*detail)["loads"].GetInt();
    detail->webView()->evaluateJavaScript(std::string("post('startMeeting', {room: ") + c.room + "})", nullptr);
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 2; }, kWaitMs));
    if (c.starts) {
      // The reload posts initPage again.
      ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 3; }, kWaitMs));
    } else {
      // Nothing should happen here, so there is no event to wait for; 300 ms gives an unwanted
      // reload time to show.
      NSRunLoop::runUntil([] { return false; }, 300);
    }
    auto state = PageState(*detail);
    // Answer 0 is the first initPage, 1 is startMeeting, and 2, when the room starts, is the
    // initPage after the reload.
    const auto& answer = state["answers"][1];
    EXPECT_STREQ(answer["identity"].GetString(), "startMeeting");
    EXPECT_EQ(answer["data"]["result"].GetInt(), c.starts ? 0 : 1);
    EXPECT_EQ(state["loads"].GetInt(), loadsBefore + (c.starts ? 1 : 0));
    const std::vector<std::string> joined = {"network", "join type 0", "cache", "room 123",
                                             "reconnect NO", "startup shown", "startup started", "home hidden"};
    EXPECT_EQ(m_calls, c.starts ? joined : std::vector<std::string>{});
    detail->back();
  }
}

TEST_F(WebBridgeLive, UntrustedCertificatesFailTheLoad) {
  for (const std::string& url : {nginx->SelfSignedUrl("/web/meetingDetail.html"),
                                 nginx->OtherHostUrl("/web/meetingDetail.html")}) {
    SCOPED_TRACE(url);
    SetPage(url);
    auto detail = OpenDetail(1);
    // Presses Back, so the failed load is not tried again.
    EXPECT_TRUE(PressOnLoadFailure(false));
    EXPECT_EQ(AnswerCount(*detail), 0u) << "no page ran";
  }
}

TEST_F(WebBridgeLive, AStoppedServerFailsTheLoadAndRetryLoadsOnceItRunsAgain) {
  nginx->Stop();
  auto detail = OpenDetail(5);
  // A failed assertion in the lambda leaves only the lambda; the button is still pressed.
  EXPECT_TRUE(PressOnLoadFailure(true, [] { ASSERT_TRUE(nginx->Start()); }));
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 1; }, kWaitMs));
  EXPECT_EQ(PageState(*detail)["answers"][0]["data"]["room"].GetInt64(), 5);
  detail->back();
}

TEST_F(WebBridgeLive, PicturesOfTheOverlayAndThenThePage) {
  testsupport::TempDir dir;
  auto detail = OpenDetail(9);
  const std::string overlay = dir.path() + "/overlay.png";
  // Taken before this test turns the run loop, while the overlay still covers the page.
  ASSERT_TRUE(Renderer::writePNG(*m_window, overlay));
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 1; }, kWaitMs));
  const std::string page = dir.path() + "/page.png";
  // The engine's next picture comes after the answer.
  NSRunLoop::runUntil([] { return false; }, 500);
  ASSERT_TRUE(Renderer::writePNG(*m_window, page));
  if (const char* keep = std::getenv("WEBBRIDGE_PICTURES")) {
    std::system(("cp " + overlay + " " + page + " '" + keep + "'").c_str());
  }
  testsupport::PngPicture before(overlay);
  ASSERT_TRUE(before.ok());
  EXPECT_EQ(before.at(5, 5), 0xFFFFFFu) << "the overlay's white";
  // The loading picture lies 14 points above the centre.
  bool drawn = false;
  // The window's centre is (400, 300), so this scans x 384 to 415 and y 270 to 301, a 32-point
  // square around the picture's centre at y 286.
  for (int y = 300 - 14 - 16; y < 300 - 14 + 16 && !drawn; ++y) {
    for (int x = 400 - 16; x < 400 + 16 && !drawn; ++x) drawn = before.at(x, y) != 0xFFFFFFu;
  }
  EXPECT_TRUE(drawn) << "image_loading";
  // Its "loading" text 15 points under the picture, centred.
  auto inked = [](const testsupport::PngPicture& picture, int x0, int y0, int x1, int y1, uint32_t ground) {
    // The box excludes x1 and y1; one pixel unlike the ground is enough.
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (picture.at(x, y) != ground) return true;
      }
    }
    return false;
  };
  // The picture ends at 300 - 14 + 16 = 302; 15 points further down the text box covers y 317 to
  // 332.
  EXPECT_TRUE(inked(before, 360, 300 - 14 + 16 + 15, 440, 300 - 14 + 16 + 15 + 16, 0xFFFFFFu)) << "the loading text";
  testsupport::PngPicture after(page);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.at(5, 580), 0xF4F6FAu) << "the page's background";
  EXPECT_TRUE(inked(after, 24, 24, 336, 50, 0xF4F6FAu)) << "the page's heading";
  // This box takes in the text's place and the lower part of the picture's.
  EXPECT_FALSE(inked(after, 360, 280, 440, 340, 0xF4F6FAu)) << "no overlay left";
  detail->back();
}

TEST_F(WebBridgeLive, AFrameOfAnotherOriginCannotReachTheHandlers) {
  SetPage(nginx->HttpsUrl("/web/framed.html"));
  auto detail = OpenDetail(1);
  std::string heard;
  // Returns the raw text, since the checks below search it as a whole instead of reading members.
  auto heardAll = [&] {
    std::string text;
    bool done = false;
    detail->webView()->evaluateJavaScript("state()", [&](const std::string& result, const NSError*) {
      text = result;
      done = true;
    });
    NSRunLoop::runUntil([&] { return done; }, kWaitMs);
    return text;
  };
  // The frame reports each road it tried.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { heard = heardAll(); return heard.find("descriptor") != std::string::npos; }, kWaitMs))
      << heard;
  // Leaves time for a late call to reach the handlers before the record is read again.
  NSRunLoop::runUntil([] { return false; }, 500);
  heard = heardAll();
  std::fprintf(stderr, "frame: %s\n", heard.c_str());
  EXPECT_EQ(m_calls, std::vector<std::string>{}) << heard;
  // Matches the word anywhere, even in a member name such as "answers", so the framed page's state
  // must not contain it otherwise.
  EXPECT_EQ(heard.find("answer"), std::string::npos) << heard;
  detail->back();
}

TEST_F(WebBridgeLive, APageOfAnotherOriginCannotPostWhileItSendsTheViewBack) {
  auto detail = OpenDetail(1);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 1; }, kWaitMs));
  const std::string front = nginx->HttpsUrl("/web/meetingDetail.html");
  // Sends the view to away.html over plain HTTP, a different origin from the HTTPS front page,
  // with the front page's address encoded in the query as the way back.
  detail->webView()->evaluateJavaScript(
      "location.href = " + std::string("'") + nginx->HttpUrl("/web/away.html") + "?' + encodeURIComponent('" + front +
          "')",
      nullptr);
  // Back on the front page, which posts its initPage again.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return AnswerCount(*detail) >= 2; }, kWaitMs));
  // A startMeeting accepted from the other page could still be on its way; its calls would appear
  // in m_calls.
  NSRunLoop::runUntil([] { return false; }, 300);
  EXPECT_EQ(m_calls, std::vector<std::string>{}) << "nothing started for the other page";
  detail->back();
}

}  // namespace
