// Sharing a recording: the modal share window titled "Share" with the front server's
// share page (the scriptable web view) answered with the recording, the page's success
// sending the share to the stand-in and ending the window's modal run, the window closed
// by hand, a second share in a new window, and a late reply that leaves the next share alone.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/WKFakeWebBackend.h"
#include "tests/homefiles/HomeFilesFixture.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/files/BLFileViewController.h"
#include "ui/home/files/KQFileSplitViewContoller.h"
#include "ui/home/files/KQMyFileViewController.h"
#include "ui/home/files/KQShareRecordFileWebVC.h"
#include "ui/home/files/KQShareRecordFileWindowController.h"

namespace filestest {
namespace {

// The front server's route key for the share request. Tests compare its request count with a count
// taken beforehand, so requests that came earlier do not matter.
constexpr const char* kShare = "INTERFACE_RECORD_SHARE";

// Wraps a message the way the page sends it. Both arguments are pasted in unescaped, so data must
// already be JSON text: Envelope("shareFinished", "7") yields "data":7, a message whose data is
// not an object.
std::string Envelope(const std::string& identity, const std::string& data = "{}") {
  return R"({"identity":")" + identity + R"(","page":"fileShare","type":1,"data":)" + data + "}";
}

// Turns a member into text so one string comparison covers both forms: the number 42 and the
// string "42" both give "42". The bracketed results make a failed expectation say whether the key
// was missing or had another type. The value passed in must be a JSON object.
std::string Member(const rapidjson::Value& object, const char* key) {
  auto found = object.FindMember(key);
  // The end position has no value to read, so this test has to come before the type checks.
  if (found == object.MemberEnd()) return "(absent)";
  if (found->value.IsString()) return found->value.GetString();
  if (found->value.IsInt64()) return std::to_string(found->value.GetInt64());
  return "(other)";
}

// Drives a share from inside its own modal run. The click on a tile does not return until the run
// ends, so everything that happens meanwhile is given as script steps, and a test's remaining
// expectations look at what is left afterwards.
class ShareRecordFile : public HomeFilesTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the next lines already use its server.
    HomeFilesTest::SetUp();
    // Ids and names differ per recording, so a test can tell which tile was shared: tile 0 is 42,
    // tile 1 is 43.
    server->OnRouteWith(kMyFiles, RecordingPages({{42, "Weekly sync", "2027-01-02 10:00", "https://front.test/p/42"},
                                                  {43, "Design sync", "2027-01-02 11:00", "https://front.test/p/43"}}));
    // The default reply accepts the share. Tests that need a refusal or a slow reply replace this
    // route before clicking.
    server->OnRoute(kShare, datatest::Json(datatest::kOk));
    m_page = BLSplitViewController::create<KQFileSplitViewContoller>();
    bl_attachNewWindow(m_page, {});
    bl_showWindow(*m_page);
    m_mine = m_page->fileVC()->myFileVC();
    // Tiles exist only once both recordings have arrived. A failure here is fatal, and GoogleTest
    // then skips the test body, so Tile() is not reached without items.
    ASSERT_TRUE(WaitFor([&] { return m_mine->collectionView()->numberOfItemsInSection(0) == 2; }));
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, and it is tested first because the
    // page may have none.
    if (auto window = bl_window(*m_page)) window->close();
    HomeFilesTest::TearDown();
  }
  FileCollectionViewItem& Tile(long index) {
    // The index must name a loaded tile, 0 or 1 here, since the cast result is dereferenced
    // directly.
    return *std::dynamic_pointer_cast<FileCollectionViewItem>(m_mine->collectionView()->itemAtIndexPath({0, index}));
  }
  // Null when no share is running. Steps use this to find the window, and tests use it afterwards
  // to see that the page has let go of it.
  std::shared_ptr<KQShareRecordFileWindowController> Running() const { return m_mine->currentShareWindow(); }
  // Gives access to both directions of the web view: postMessage() speaks as the page, and
  // scripts() lists what the application ran in it.
  static WKFakeWebBackend* Page(KQShareRecordFileWindowController& window) {
    return WKFakeWebBackend::of(*window.shareWebVC()->webView());
  }
  // The page's answers, parsed.
  static std::vector<std::shared_ptr<rapidjson::Document>> Answers(KQShareRecordFileWindowController& window) {
    std::vector<std::shared_ptr<rapidjson::Document>> answers;
    // The application answers by running a script that calls this function with one JSON argument.
    // Scripts of another form are passed over.
    const std::string prefix = "PageMessageHandle(";
    for (const auto& script : Page(window)->scripts()) {
      // rfind() from position 0 is a starts-with test. It also guards back(), which must not be
      // called on an empty script.
      if (script.rfind(prefix, 0) != 0 || script.back() != ')') continue;
      // A rapidjson document cannot be copied, hence the shared pointers. Values read from an
      // answer point into its document, so callers must keep the returned vector while they use
      // them.
      auto document = std::make_shared<rapidjson::Document>();
      // Cuts off the call around the argument. For PageMessageHandle({"a":1}) the length is 26 and
      // the prefix 18, so 26 - 18 - 1 leaves the 7 characters of {"a":1}.
      const std::string json = script.substr(prefix.size(), script.size() - prefix.size() - 1);
      document->Parse(json.data(), json.size());
      answers.push_back(document);
    }
    return answers;
  }
  // Shares the tile's recording; the script runs inside the share's modal run, which
  // must end before the limit.
  void ShareInModal(long tile, std::vector<ModalScript::Step> steps) {
    ModalScript script(std::move(steps));
    // Must come before the click, which blocks in the modal run. Started later, no step could act
    // on the window.
    script.start();
    m_mine->didClickedShareButton(Tile(tile));
    // A last step that waits for the run's end runs once the run has returned.
    WaitFor([&] { return script.finished(); }, 5000);
    // Names the step that never became ready, which is the quickest clue when a run hangs or ends
    // early.
    EXPECT_TRUE(script.finished()) << "stopped at: " << script.stoppedAt();
    EXPECT_EQ(NSApplication::shared()->modalWindow(), nullptr);
  }
  // A step whose condition holds at once, so its action runs as soon as the steps before it are
  // done.
  static ModalScript::Step Always(std::string what, std::function<void()> act) {
    return {std::move(what), [] { return true; }, std::move(act)};
  }
  // Waits until the running share's page has loaded.
  ModalScript::Step PageLoaded() {
    // The window is looked up at each check because it does not exist yet when the step is built.
    // The address alone is not enough: it can already match while the page is still loading.
    return {"the page loads", [this] {
              auto window = Running();
              return window && window->shareWebVC()->webView()->URL() == kShareUrl &&
                     !window->shareWebVC()->webView()->isLoading();
            },
            nullptr};
  }
  // The "分享失败" alert in its modal run, dismissed with its OK button.
  static ModalScript::Step Alert() {
    return {"the share failure alert",
            [] {
              // Waits until the alert is itself the modal window, not merely created. It runs
              // nested over the share window, which is modal again once the alert is dismissed.
              auto alert = KQAlertWindowController::running();
              return alert && alert->window() && alert->window()->isVisible() &&
                     NSApplication::shared()->modalWindow() == alert->window();
            },
            [] {
              auto alert = KQAlertWindowController::running();
              EXPECT_EQ(alert->messageLab()->stringValue(), Text("分享失败"));
              EXPECT_EQ(alert->okBtn()->titleLab()->stringValue(), Text("Common_String_Ok"));
              alert->okBtn()->performClick();
            }};
  }
  // Takes the test's variable by reference and captures it the same way. The step is built before
  // an earlier step assigns the window, so a copy would stay null. The variable must therefore
  // outlive the run.
  static ModalScript::Step Closed(const std::shared_ptr<KQShareRecordFileWindowController>& window) {
    return {"the window closes", [&window] { return window && !window->window()->isVisible(); }, nullptr};
  }

  std::shared_ptr<KQFileSplitViewContoller> m_page;
  std::shared_ptr<KQMyFileViewController> m_mine;
};

TEST_F(ShareRecordFile, ThePageGetsTheRecordingAndItsSuccessSharesItClosesTheWindowAndEndsTheRunWithMinus1000) {
  // Baseline for the check after the run that exactly one share was sent.
  const size_t shares = datatest::RequestsTo(kShare);
  datatest::PostCounter finished(kNotificationFileShareFinish);
  // Held by the test so the response and visibility can still be read after the page has dropped
  // its own reference.
  std::shared_ptr<KQShareRecordFileWindowController> window;
  ShareInModal(0, {
      PageLoaded(),
      Always("the modal window",
             [&] {
               window = Running();
               // A fatal assertion inside a lambda leaves only the lambda, so the test asserts the
               // window again after the run.
               ASSERT_TRUE(window);
               EXPECT_EQ(NSApplication::shared()->modalWindow(), window->window());
               EXPECT_EQ(window->window()->title(), Text("Share"));
               EXPECT_TRUE(window->window()->isVisible());
               // Plays the page asking for its data. The answer arrives later, so the next step
               // waits for it.
               Page(*window)->postMessage("NativeMessageHandle", Envelope("initPage"));
             }),
      {"the answer", [&] { return Answers(*window).size() == 1; },
       [&] {
         // Kept in a local because data below refers into the parsed document.
         const auto answers = Answers(*window);
         const auto& data = (*answers[0])["data"];
         EXPECT_EQ(Member(data, "token"), Token());
         EXPECT_EQ(Member(data, "type"), "serverRecordFile");
         EXPECT_EQ(Member(data, "manual"), "1");
         EXPECT_EQ(Member(data, "returnViewer"), "0");
         ASSERT_TRUE(data["resource"].IsArray());
         ASSERT_EQ(data["resource"].Size(), 1u);
         EXPECT_EQ(Member(data["resource"][0], "fileName"), "Weekly sync");
         EXPECT_EQ(Member(data["resource"][0], "rescId"), "42");
         // The viewer list mixes a number, a number as text, a negative number and a word. Only 7
         // and "8" are usable user ids, so the request must carry 7 and 8.
         Page(*window)->postMessage(
             "NativeMessageHandle",
             Envelope("shareFinished", R"({"result":0,"type":"serverRecordFile","viewer":[7,"8",-3,"x"]})"));
       }},
      // The share's reply ends the run.
      Closed(window),
  });
  ASSERT_TRUE(window);
  EXPECT_EQ(window->modalResponse(), NSApplication::kModalResponseStop);
  // Pins the numeric value as well, since the comparison above would pass with whatever number the
  // constant had.
  EXPECT_EQ(NSApplication::kModalResponseStop, -1000);
  EXPECT_FALSE(window->window()->isVisible());
  EXPECT_EQ(Running(), nullptr) << "dropped";
  EXPECT_EQ(finished.count, 1);
  auto sent = datatest::RequestsOf(kShare);
  ASSERT_EQ(sent.size(), shares + 1);
  rapidjson::Document body;
  body.Parse(sent.back().body.c_str());
  ASSERT_TRUE(body.IsObject()) << sent.back().body;
  EXPECT_EQ(body["fromUserId"].GetInt64(), datatest::kUser);
  ASSERT_EQ(body["rescIds"].Size(), 1u);
  EXPECT_EQ(body["rescIds"][0].GetInt64(), 42);
  ASSERT_EQ(body["toUserIds"].Size(), 2u) << "the page's user ids only";
  EXPECT_EQ(body["toUserIds"][0].GetInt64(), 7);
  EXPECT_EQ(body["toUserIds"][1].GetInt64(), 8);
}

TEST_F(ShareRecordFile, AFailedOrRefusedShareKeepsTheWindowOpenAndPostsNothingAndAPageFailureShowsItsAlert) {
  // Replaces the accepting reply from the set-up, so that even the page's success ends in a
  // refusal.
  server->OnRoute(kShare, datatest::Json(R"({"resCode":0,"resMessage":"no"})"));
  const size_t shares = datatest::RequestsTo(kShare);
  datatest::PostCounter finished(kNotificationFileShareFinish);
  std::shared_ptr<KQShareRecordFileWindowController> window;
  ShareInModal(0, {
      PageLoaded(),
      Always("the page reports a failure",
             [&] {
               window = Running();
               ASSERT_TRUE(window);
               // Three messages go out in one step: a reported failure, data that is not an
               // object, and a success. The first two lead to an alert each, while the third sends
               // a share that the server refuses.
               Page(*window)->postMessage("NativeMessageHandle",
                                          Envelope("shareFinished", R"({"result":1,"type":"serverRecordFile"})"));
               Page(*window)->postMessage("NativeMessageHandle", Envelope("shareFinished", "7"));
               Page(*window)->postMessage("NativeMessageHandle",
                                          Envelope("shareFinished", R"({"result":0,"type":"serverRecordFile","viewer":[9]})"));
             }),
      // The page's failure and its message without data: one alert each, over the window.
      Alert(), Alert(),
      {"the refusal", [&] { return datatest::RequestsTo(kShare) == shares + 1; }, nullptr},
      {"its reply", [] { return true; }, [] { DataTest::Settle(300); }},
      Always("still open", [&] {
        // Checked after the refusal has had time to arrive: neither the alerts nor the refused
        // share may close the window or post the notice.
        EXPECT_TRUE(window->window()->isVisible());
        EXPECT_EQ(finished.count, 0);
        // Ends the run. Nothing else in this test would, and the script would not finish.
        window->window()->performAction("performClose:", nullptr);
      }),
  });
  EXPECT_EQ(finished.count, 1) << "closing posts it";
}

TEST_F(ShareRecordFile, ClosingTheWindowByHandPostsTheNoticeEndsTheRunAndASecondShareOpensANewWindow) {
  datatest::PostCounter finished(kNotificationFileShareFinish);
  std::shared_ptr<KQShareRecordFileWindowController> first;
  // There is no wait for the page here: closing must end the run whether or not the page has
  // loaded.
  ShareInModal(0, {Always("close by hand", [&] {
                 first = Running();
                 ASSERT_TRUE(Running());
                 Running()->window()->performAction("performClose:", nullptr);
               })});
  ASSERT_TRUE(first);
  EXPECT_EQ(finished.count, 1);
  // Closing by hand gives the same response as a successful share, so the response does not tell
  // the two apart.
  EXPECT_EQ(first->modalResponse(), NSApplication::kModalResponseStop);
  EXPECT_FALSE(first->window()->isVisible());
  EXPECT_EQ(Running(), nullptr);

  std::shared_ptr<KQShareRecordFileWindowController> second;
  ShareInModal(1, {
      PageLoaded(),
      Always("the second window",
             [&] {
               second = Running();
               ASSERT_TRUE(second);
               // The first window is still held here, so its address cannot have been reused and
               // the comparison is meaningful.
               EXPECT_NE(second, first);
               EXPECT_EQ(second->window()->title(), Text("Share"));
               EXPECT_EQ(second->fileName(), "Design sync");
               EXPECT_EQ(second->rescID(), 43);
               Page(*second)->postMessage("NativeMessageHandle", Envelope("initPage"));
             }),
      {"its answer", [&] { return Answers(*second).size() == 1; },
       [&] {
         const auto answers = Answers(*second);
         const auto& data = (*answers[0])["data"];
         EXPECT_EQ(Member(data["resource"][0], "fileName"), "Design sync");
         EXPECT_EQ(Member(data["resource"][0], "rescId"), "43");
         // Closes directly instead of through the performClose: action, to show that the notice
         // does not depend on the close button's path.
         second->window()->close();
       }},
  });
  EXPECT_EQ(finished.count, 2) << "a window closed by another path posts it too";
  EXPECT_EQ(Running(), nullptr);
}

// The first share's reply comes after its window was closed by hand and a second share's
// window opened: the second window stays open and modal.
TEST_F(ShareRecordFile, AReplyAfterItsWindowClosedLeavesTheNextSharesWindowOpen) {
  // The reply is held back by 1500, long enough for the first window to close and the second to
  // open before it comes.
  server->OnRoute(kShare, datatest::Json(datatest::kOk, 1500));
  const size_t shares = datatest::RequestsTo(kShare);
  datatest::PostCounter finished(kNotificationFileShareFinish);
  ShareInModal(0, {
      PageLoaded(),
      Always("the page's success, then closed by hand",
             [&] {
               auto window = Running();
               ASSERT_TRUE(window);
               Page(*window)->postMessage(
                   "NativeMessageHandle",
                   Envelope("shareFinished", R"({"result":0,"type":"serverRecordFile","viewer":[7]})"));
             }),
      {"the share is sent", [&] { return datatest::RequestsTo(kShare) == shares + 1; },
       [&] { Running()->window()->performAction("performClose:", nullptr); }},
  });
  EXPECT_EQ(finished.count, 1);
  // Weak, so the test does not keep the window alive itself. If the late reply made the page drop
  // it, lock() gives null and the check fails.
  std::weak_ptr<KQShareRecordFileWindowController> second;
  // Starts false, so a script that stops before its last step also fails the test.
  bool stillOpen = false;
  const auto replied = finished.count;
  ShareInModal(1, {
      PageLoaded(),
      Always("the second window", [&] { second = Running(); }),
      {"the first share's reply", [] { return true; }, [] { DataTest::Settle(2500); }},
      Always("still open",
             [&] {
               auto window = second.lock();
               // A window that is visible but no longer the page's current one, or no longer
               // modal, would count as ended by the late reply.
               stillOpen = window && Running() == window && window->window()->isVisible() &&
                           NSApplication::shared()->modalWindow() == window->window();
               if (window) window->window()->performAction("performClose:", nullptr);
             }),
  });
  EXPECT_TRUE(stillOpen) << "the late reply ended the second share";
  // One notice came from the first window's closing. The exact count shows that the late reply did
  // not post another.
  EXPECT_EQ(finished.count, replied + 1) << "only the second window's closing";
}

}  // namespace
}  // namespace filestest
