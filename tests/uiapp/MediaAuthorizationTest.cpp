// The camera, microphone and screen checks over the platform's policy: virtual cameras
// that are present, absent or refused, the screen of an Xvfb of the test's own or no
// display at all, the sheets on the meeting window and the access requests' answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/XvfbServer.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {

using Kind = KQMediaAuthorizationManager::SheetKind;

// Registers itself as the IMeetingWindow instance for its own lifetime, so code that asks for the
// meeting window gets a plain 800 by 600 NSWindow. The camera test compares a sheet's parent with
// that same window.
class SheetWindow final : public IMeetingWindow {
 public:
  // m_window is made in the initialiser list, before the body registers the object, so whoever
  // fetches the instance finds a window in it.
  SheetWindow() : m_window(NSWindow::make(NSRect{{0, 0}, {800, 600}})) { IMeetingWindow::setInstance(this); }
  // Unregisters before the object goes, so the static instance keeps no pointer to a destroyed
  // window.
  ~SheetWindow() { IMeetingWindow::setInstance(nullptr); }
  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() const override { return nullptr; }
  std::shared_ptr<NSWindow> window() const override { return m_window; }

 private:
  std::shared_ptr<NSWindow> m_window;
};

// The members are built before SetUp and destroyed after TearDown. Open sheets are therefore ended
// while the meeting window is still registered, and the camera backend is detached before the
// cameras it points to are gone.
class MediaAuthorizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::camera::SetCameraBackend(&cameras);
    // Copied into a string because a later setenv may invalidate the pointer getenv returned. An
    // unset variable leaves savedDisplay without a value, which differs from an empty one.
    if (const char* display = std::getenv("DISPLAY")) savedDisplay = display;
  }
  void TearDown() override {
    // Sheets are reached through static functions, so one left open by a failed assertion would
    // still be there for the next test.
    for (Kind kind : {Kind::kScreenRecord, Kind::kVideo, Kind::kAudio}) {
      if (auto sheet = KQMediaAuthorizationManager::shownSheet(kind)) sheet->endSheet(NSAlert::kModalResponseStop);
    }
    platform::camera::SetCameraBackend(nullptr);
    if (savedDisplay) {
      setenv("DISPLAY", savedDisplay->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  // Expected texts come from the string table by key, so the tests check which text is chosen and
  // not its wording.
  static std::string Text(const std::string& key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

  platform::camera::VirtualCameras cameras;
  SheetWindow meetingWindow;
  std::optional<std::string> savedDisplay;
};

TEST_F(MediaAuthorizationTest, TheCameraIsRefusedOnlyWhenAPresentCameraRefusesTheUser) {
  // The refusal is set while no camera is attached. The check must still say yes and show no
  // sheet, because there is nothing to refuse yet.
  cameras.SetAccessDenied(true);
  EXPECT_TRUE(KQMediaAuthorizationManager::videoAuthorizationCheck()) << "no camera attached";
  EXPECT_EQ(KQMediaAuthorizationManager::shownSheet(Kind::kVideo), nullptr);

  cameras.Add({"cam-1", "Camera", ""}, {});
  EXPECT_FALSE(KQMediaAuthorizationManager::videoAuthorizationCheck());
  auto sheet = KQMediaAuthorizationManager::shownSheet(Kind::kVideo);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->sheetParent(), meetingWindow.window());
  EXPECT_EQ(sheet->alertStyle(), NSAlertStyle::kWarning);
  EXPECT_EQ(sheet->messageText(), Text("mainframeWnd_VideoAuthorizationAlert_Title"));
  EXPECT_EQ(sheet->informativeText(), Text("mainframeWnd_VideoAuthorizationAlert_Message"));
  EXPECT_FALSE(KQMediaAuthorizationManager::videoAuthorizationCheck());
  EXPECT_EQ(KQMediaAuthorizationManager::shownSheet(Kind::kVideo), sheet) << "no second sheet";

  // The list of requests is static and may already hold entries, so the test measures only how
  // much it grows.
  const size_t before = KQMediaAuthorizationManager::settingsRequests().size();
  // Buttons answer with the first button's value plus their index, so plus one is the second
  // button. It must close the sheet without asking for the settings.
  sheet->endSheet(NSAlert::kAlertFirstButtonReturn + 1);  // Cancel
  EXPECT_EQ(KQMediaAuthorizationManager::settingsRequests().size(), before);
  EXPECT_EQ(KQMediaAuthorizationManager::shownSheet(Kind::kVideo), nullptr);
  EXPECT_FALSE(KQMediaAuthorizationManager::videoAuthorizationCheck());
  // The check just above put up a new sheet, since the first one had ended; that new one is
  // answered here.
  KQMediaAuthorizationManager::shownSheet(Kind::kVideo)->endSheet(NSAlert::kAlertFirstButtonReturn);  // OK
  const auto requests = KQMediaAuthorizationManager::settingsRequests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back(), Kind::kVideo);

  // Lifting the refusal shows at the next check, so an earlier no is not kept.
  cameras.SetAccessDenied(false);
  EXPECT_TRUE(KQMediaAuthorizationManager::videoAuthorizationCheck());
}

TEST_F(MediaAuthorizationTest, TheMicrophoneIsAlwaysAuthorised) {
  EXPECT_TRUE(KQMediaAuthorizationManager::audioAuthorizationCheck());
  EXPECT_EQ(KQMediaAuthorizationManager::shownSheet(Kind::kAudio), nullptr);
}

TEST_F(MediaAuthorizationTest, TheFirstScreenCheckProbesAnXServerAndAnswersYes) {
  testsupport::XvfbServer xvfb("64x48x24");
  ASSERT_FALSE(xvfb.display().empty());
  // Points the process at the test's own server; TearDown puts the earlier value back.
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  EXPECT_TRUE(KQMediaAuthorizationManager::screenRecordAuthorizationCheck(1));
  EXPECT_TRUE(KQMediaAuthorizationManager::screenRecordAuthorizationCheck(2));
  EXPECT_EQ(KQMediaAuthorizationManager::shownSheet(Kind::kScreenRecord), nullptr);
}

TEST_F(MediaAuthorizationTest, WithoutADisplayTheSheetSaysWhatThePurposeNeeds) {
  unsetenv("DISPLAY");
  // Purposes 1 and 2 each have their own message. Purpose 3 has none, yet it still gets a sheet
  // with the usual title and an empty informative text.
  const struct {
    int32_t purpose;
    std::string message;
  } cases[] = {{1, Text("mainframeWnd_ScreenRecordAuthorizationAlert_Message1")},
               {2, Text("mainframeWnd_ScreenRecordAuthorizationAlert_Message2")},
               {3, ""}};
  for (const auto& c : cases) {
    EXPECT_FALSE(KQMediaAuthorizationManager::screenRecordAuthorizationCheck(c.purpose));
    auto sheet = KQMediaAuthorizationManager::shownSheet(Kind::kScreenRecord);
    ASSERT_TRUE(sheet) << c.purpose;
    EXPECT_EQ(sheet->informativeText(), c.message);
    EXPECT_EQ(sheet->messageText(), Text("mainframeWnd_ScreenRecordAuthorizationAlert_Title"));
    // Each sheet is ended before the next purpose is tried, so the next pass reads a message made
    // for its own purpose.
    sheet->endSheet(NSAlert::kAlertFirstButtonReturn + 1);
  }
  // If both keys gave the same text, the loop could not tell the two purposes apart and would pass
  // all the same.
  EXPECT_NE(Text("mainframeWnd_ScreenRecordAuthorizationAlert_Message1"),
            Text("mainframeWnd_ScreenRecordAuthorizationAlert_Message2"));
}

TEST_F(MediaAuthorizationTest, EveryAccessRequestGetsTheAnswer) {
  cameras.Add({"cam-1", "Camera", ""}, {});
  cameras.SetAccessDenied(true);
  std::vector<std::string> answers;
  KQMediaAuthorizationManager::requestAccessForMediaType(KQMediaAuthorizationManager::MediaType::kVideo,
                                                        [&](bool granted) { answers.push_back(granted ? "v+" : "v-"); });
  KQMediaAuthorizationManager::requestAccessForMediaType(KQMediaAuthorizationManager::MediaType::kAudio,
                                                        [&](bool granted) { answers.push_back(granted ? "a+" : "a-"); });
  // A request without a handler must be accepted too. It adds no answer, which is why the wait
  // below expects two and not three.
  KQMediaAuthorizationManager::requestAccessForMediaType(KQMediaAuthorizationManager::MediaType::kAudio, nullptr);
  EXPECT_TRUE(answers.empty()) << "answers come through the main queue";
  // The handlers write to a local vector by reference, so the test has to stay here until both
  // have run. The limit keeps a lost answer from hanging it.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return answers.size() == 2; }, 5000));
  // The order in which the two answers arrive is not part of the test. Sorting puts "a+" before
  // "v-": the microphone is granted while the camera is refused.
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<std::string>{"a+", "v-"}));
}

}  // namespace
