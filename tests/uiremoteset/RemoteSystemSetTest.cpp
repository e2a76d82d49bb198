// The remote member settings window in a scripted room, driven through its controls
// as a chair does; what it asks and sends is read from the room's recorded action.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/settings/remote/KQRemoteSystemSetCtrl.h"
#include "ui/settings/remote/KQSystemSetButton.h"

namespace {

using testsupport::ScriptedMeetingRoom;

constexpr uint32_t kChair = 4001, kTarget = 4002, kOther = 4003;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::shared_ptr<NSMutableArray> Names(const std::vector<std::string>& names) {
  auto list = NSMutableArray::make();
  for (const auto& name : names) list->addObject(NSMutableString::make(name));
  return list;
}

std::shared_ptr<RemoteAudioParamObj> AudioReply(const std::vector<std::string>& microphones,
                                                const std::vector<std::string>& speakers) {
  auto reply = std::make_shared<RemoteAudioParamObj>();
  reply->lsCapDevice = Names(microphones);
  reply->lsPlayDevice = Names(speakers);
  AudioParamObj& p = *reply->param;
  p.nCapDevIndex = 1;
  p.nPlayDevIndex = 0;
  p.nEncoderID = 6;
  p.nCapVolume = 70;
  p.nPlayVolume = 60;
  p.nAEC = 1;
  p.nANS = 0;
  p.nAGC = 1;
  p.nVAD = 0;
  return reply;
}

struct Camera {
  std::string name;
  int32_t width = 640, height = 480, frameRate = 15, bitRate = 395000, mode = 3, encoderMode = 1;
  int8_t defCamera = 0;
};

std::shared_ptr<RemoteVideoParamObj> VideoReply(int32_t maxWidth, const std::vector<Camera>& cameras, bool svc = false) {
  auto reply = std::make_shared<RemoteVideoParamObj>();
  reply->nMaxVideoWidth = maxWidth;
  reply->nMaxVideoHeight = 1080;
  reply->nMaxFrameRate = 30;
  reply->nMaxBitrate = 2000;
  reply->bEnableQos = 1;
  reply->bEnableSVC = svc ? 1 : 0;
  int32_t index = 7;  // the target's own numbering: the window renumbers by position
  for (const Camera& c : cameras) {
    auto item = std::make_shared<RemoteVideoParamItemObj>();
    item->szCapDevice = NSMutableString::make(c.name);
    item->lsInput = Names({"Composite", "S-Video"});
    VideoParamObj& p = *item->param;
    p.nCapDevIndex = index++;
    p.nWidth = c.width;
    p.nHeigth = c.height;
    p.nFrameRate = c.frameRate;
    p.nBitrate = c.bitRate;
    p.videoModal = c.mode;
    p.nEncoderMode = c.encoderMode;
    p.nEncoderID = 3;
    p.bDefCamera = c.defCamera;
    reply->lsVideoParam->addObject(item);
  }
  return reply;
}

std::vector<std::string> Titles(const NSPopUpButton& popUp) {
  std::vector<std::string> titles;
  for (const auto& item : popUp.menu()->itemArray()) titles.push_back(item->title());
  return titles;
}

class RemoteSystemSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  void SetUp() override {
    window = std::make_shared<testsupport::FakeMeetingWindow>([](const std::string&) {});
    adaptor = room.Enter(window);
    window->adaptor = adaptor;
    MeetingWindowAccess access;
    access.actionAdaptor = [this] { return adaptor; };
    access.productType = [this] { return productType; };
    access.localVideoItem = [] { return nullptr; };
    ctrl = KQRemoteSystemSetCtrl::make(access);
  }
  void TearDown() override {
    ctrl.reset();
    NSRunLoop::runUntilIdle();
  }
  // The requests sent since the last look, without the "Room." prefix.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    for (const std::string& call : room.Calls())
      if (call.rfind("Room.", 0) == 0) sent.push_back(call.substr(5));
    room.ClearCalls();
    return sent;
  }
  // The chair picks the target; both replies arrive.
  void Open(const std::shared_ptr<RemoteVideoParamObj>& video) {
    ctrl->showKQWindow();
    ctrl->setDwDstUserID(kTarget);
    ctrl->OnAudioParamRep(kTarget, kChair, AudioReply({"Mic A", "Mic B"}, {"Speaker A", "Speaker B"}));
    if (video) ctrl->OnVideoParamRep(kTarget, kChair, video);
    Sent();
  }
  void VideoTab() { ctrl->videoSetBtn->performClick(); }
  static void Choose(NSPopUpButton& popUp, long tag) {
    ASSERT_GE(popUp.menu()->indexOfItemWithTag(tag), 0) << "no item " << tag;
    popUp.menu()->performActionForItemAtIndex(popUp.menu()->indexOfItemWithTag(tag));
  }
  static void Slide(NSSlider& slider, long value) {
    slider.setIntegerValue(value);
    slider.sendAction();
  }
  // The one line sent, which must start so.
  std::string OneSent(const std::string& start) {
    const auto sent = Sent();
    if (sent.size() != 1 || sent[0].rfind(start, 0) != 0) return "unexpected: " + Joined(sent);
    return sent[0];
  }

  ScriptedMeetingRoom room{{{kChair, "chair", "attendee", 3, 0, 1, {}},
                            {kTarget, "target", "attendee", 1, 0, 1, {}},
                            {kOther, "other", "attendee", 1, 0, 1, {}}},
                           {{"attendee", {"Audio", "Video"}}}};
  std::shared_ptr<testsupport::FakeMeetingWindow> window;
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
  int32_t productType = 0;
  std::shared_ptr<KQRemoteSystemSetCtrl> ctrl;
};

TEST_F(RemoteSystemSet, ANewTargetAsksForBothHalvesAndAnAudioOnlyRoomForTheAudioOnly) {
  ctrl->showKQWindow();
  ctrl->setDwDstUserID(kTarget);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"AudioParamReq(4001,4002)", "VideoParamReq(4001,4002)"}));
  EXPECT_FALSE(ctrl->videoSetBtn->isHidden());
  EXPECT_EQ(ctrl->audioSetBtn->type(), 1u);

  productType = 2;
  ctrl->setDwDstUserID(kOther);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"AudioParamReq(4001,4003)"}));
  EXPECT_TRUE(ctrl->videoSetBtn->isHidden());
}

TEST_F(RemoteSystemSet, EachAudioControlChangesItsFieldAndSendsTheAudioHalf) {
  Open(nullptr);
  EXPECT_EQ(Titles(*ctrl->microPopBtn), (std::vector<std::string>{"Mic A", "Mic B"}));
  EXPECT_EQ(ctrl->microPopBtn->selectedItem()->title(), "Mic B");
  EXPECT_EQ(ctrl->AudioCodePopBtn->selectedItem()->tag(), 6);
  EXPECT_EQ(ctrl->microSlider->intValue(), 70);
  EXPECT_EQ(ctrl->AECBtn->state(), NSControlStateValueOn);
  const std::string kSet = "SetAudioParam(4001,4002,";
  struct Row {
    const char* control;
    std::function<void()> act;
    const char* sent;
  };
  const Row rows[] = {
      {"capture", [&] { Choose(*ctrl->microPopBtn, 0); }, "{dev 0,0 codec 6 vol 70,60 auto 0 aec 1 ans 0 agc 1 vad 0}"},
      {"playback", [&] { Choose(*ctrl->volumePopBtn, 1); }, "{dev 0,1 codec 6 vol 70,60 auto 0 aec 1 ans 0 agc 1 vad 0}"},
      {"codec", [&] { Choose(*ctrl->AudioCodePopBtn, 7); }, "{dev 0,1 codec 7 vol 70,60 auto 0 aec 1 ans 0 agc 1 vad 0}"},
      {"volume", [&] { Slide(*ctrl->volumeSlider, 35); }, "{dev 0,1 codec 7 vol 70,35 auto 0 aec 1 ans 0 agc 1 vad 0}"},
      {"mic volume", [&] { Slide(*ctrl->microSlider, 90); }, "{dev 0,1 codec 7 vol 90,35 auto 0 aec 1 ans 0 agc 1 vad 0}"},
      {"auto", [&] { ctrl->autoVolumeAdjustBtn->performClick(); }, "{dev 0,1 codec 7 vol 90,35 auto 1 aec 1 ans 0 agc 1 vad 0}"},
      {"AEC", [&] { ctrl->AECBtn->performClick(); }, "{dev 0,1 codec 7 vol 90,35 auto 1 aec 0 ans 0 agc 1 vad 0}"},
      {"ANS", [&] { ctrl->ANSBtn->performClick(); }, "{dev 0,1 codec 7 vol 90,35 auto 1 aec 0 ans 1 agc 1 vad 0}"},
      {"AGC", [&] { ctrl->AGCBtn->performClick(); }, "{dev 0,1 codec 7 vol 90,35 auto 1 aec 0 ans 1 agc 0 vad 0}"},
      {"VAD", [&] { ctrl->VADBtn->performClick(); }, "{dev 0,1 codec 7 vol 90,35 auto 1 aec 0 ans 1 agc 0 vad 1}"},
      {"apply", [&] { ctrl->applyBtn->performClick(); }, "{dev 0,1 codec 7 vol 90,35 auto 1 aec 0 ans 1 agc 0 vad 1}"},
      // The reset restores the last reply and sends it.
      {"reset", [&] { ctrl->audioResetBtn->performClick(); }, "{dev 1,0 codec 6 vol 70,60 auto 0 aec 1 ans 0 agc 1 vad 0}"},
  };
  for (const Row& row : rows) {
    row.act();
    EXPECT_EQ(OneSent(kSet), kSet + row.sent + ")") << row.control;
  }
  EXPECT_EQ(ctrl->microPopBtn->selectedItem()->title(), "Mic B") << "the reset rebuilds the controls";
}

TEST_F(RemoteSystemSet, ACaptureIndexBelowZeroGoesOutAsZero) {
  Open(nullptr);
  ctrl->remoteAudioParam->param->nCapDevIndex = -1;
  ctrl->applyBtn->performClick();
  EXPECT_EQ(OneSent("SetAudioParam"), "SetAudioParam(4001,4002,{dev 0,0 codec 6 vol 70,60 auto 0 aec 1 ans 0 agc 1 vad 0})");
}

TEST_F(RemoteSystemSet, EachVideoControlChangesItsFieldAndSendsTheEditedCamera) {
  Open(VideoReply(1920, {{"Cam A"}, {"Cam B", 1280, 720, 25, 1000000, 3, 1}}));
  VideoTab();
  EXPECT_TRUE(ctrl->audioSetView->isHidden());
  EXPECT_FALSE(ctrl->videoSetView->isHidden());
  EXPECT_EQ(Titles(*ctrl->cameraPopBtn), (std::vector<std::string>{"Cam A", "Cam B"}));
  EXPECT_EQ(ctrl->resolutionPopBtn->selectedItem()->tag(), 4);
  EXPECT_EQ(ctrl->frameSlider->intValue(), 15);
  EXPECT_EQ(ctrl->bitRateSlider->intValue(), 395);
  EXPECT_EQ(ctrl->bitRateLab->stringValue(), "395kbps");
  EXPECT_EQ(ctrl->customModeBtn->state(), NSControlStateValueOn);
  const std::string kSet = "SetVideoParam(4001,4002,";
  struct Row {
    const char* control;
    std::function<void()> act;
    const char* sent;
  };
  // Without several videos per user the camera sent is always the default one.
  const Row rows[] = {
      {"input", [&] { Choose(*ctrl->inputPopBtn, 1); },
       "{cam 0 640x480 fps 15 rate 395000 enc 1 mode 3 codec 3 in 1 def 1 time 0 vslip 0 denoise 0},1"},
      {"codec", [&] { Choose(*ctrl->encoderPopBtn, 9); },
       "{cam 0 640x480 fps 15 rate 395000 enc 1 mode 3 codec 9 in 1 def 1 time 0 vslip 0 denoise 0},1"},
      {"frame rate", [&] { Slide(*ctrl->frameSlider, 15); },
       "{cam 0 640x480 fps 15 rate 395676 enc 1 mode 3 codec 9 in 1 def 1 time 0 vslip 0 denoise 0},1"},
      {"bit rate 120", [&] { Slide(*ctrl->bitRateSlider, 120); },
       "{cam 0 640x480 fps 15 rate 120000 enc 2 mode 3 codec 9 in 1 def 1 time 0 vslip 0 denoise 0},1"},
      {"bit rate 128", [&] { Slide(*ctrl->bitRateSlider, 128); },
       "{cam 0 640x480 fps 15 rate 128000 enc 1 mode 3 codec 9 in 1 def 1 time 0 vslip 0 denoise 0},1"},
      {"lock", [&] { ctrl->encoderModeBtn->performClick(); },
       "{cam 0 640x480 fps 15 rate 128000 enc 2 mode 3 codec 9 in 1 def 1 time 0 vslip 0 denoise 0},1"},
      {"time", [&] { ctrl->showSystemTime->performClick(); },
       "{cam 0 640x480 fps 15 rate 128000 enc 2 mode 3 codec 9 in 1 def 1 time 1 vslip 0 denoise 0},1"},
      {"vslip", [&] { ctrl->vslipBtn->performClick(); },
       "{cam 0 640x480 fps 15 rate 128000 enc 2 mode 3 codec 9 in 1 def 1 time 1 vslip 1 denoise 0},1"},
      {"denoise", [&] { ctrl->denoiseBtn->performClick(); },
       "{cam 0 640x480 fps 15 rate 128000 enc 2 mode 3 codec 9 in 1 def 1 time 1 vslip 1 denoise 1},1"},
      {"fluency", [&] { ctrl->fluencyModeBtn->performClick(); },
       "{cam 0 640x480 fps 25 rate 658900 enc 1 mode 1 codec 9 in 1 def 1 time 1 vslip 1 denoise 1},1"},
      {"clear", [&] { ctrl->clearModeBtn->performClick(); },
       "{cam 0 640x480 fps 10 rate 262900 enc 1 mode 2 codec 9 in 1 def 1 time 1 vslip 1 denoise 1},1"},
      {"equilibrium", [&] { ctrl->equilibriumModeBtn->performClick(); },
       "{cam 0 640x480 fps 15 rate 394900 enc 1 mode 0 codec 9 in 1 def 1 time 1 vslip 1 denoise 1},1"},
      {"second camera then its codec", [&] { Choose(*ctrl->cameraPopBtn, 1), Choose(*ctrl->encoderPopBtn, 2); },
       "{cam 1 1280x720 fps 25 rate 1000000 enc 1 mode 3 codec 2 in 0 def 1 time 0 vslip 0 denoise 0},1"},
  };
  for (const Row& row : rows) {
    row.act();
    EXPECT_EQ(OneSent(kSet), kSet + row.sent + ")") << row.control;
  }
  EXPECT_TRUE(ctrl->customModeView->isHidden() == false) << "the second camera is custom";
}

TEST_F(RemoteSystemSet, AResolutionChangeInAPresetModeSendsThePresetTwice) {
  Open(VideoReply(1920, {{"Cam A", 640, 480, 15, 395000, 1}}));
  VideoTab();
  EXPECT_EQ(ctrl->fluencyModeBtn->state(), NSControlStateValueOn);
  EXPECT_TRUE(ctrl->customModeView->isHidden());
  Choose(*ctrl->resolutionPopBtn, 2);
  const std::string sent = "SetVideoParam(4001,4002,{cam 0 320x240 fps 25 rate 275000 enc 1 mode 1 codec 3 in 0 def 1 "
                           "time 0 vslip 0 denoise 0},1)";
  EXPECT_EQ(Sent(), (std::vector<std::string>{sent, sent}));
}

TEST_F(RemoteSystemSet, TheRowsFollowTheTargetsMaximumWidthAndTheSmallestRowCoveringTheCamera) {
  struct Case {
    int32_t maxWidth;
    std::vector<std::string> rows;
  };
  for (const Case& c : {Case{640, {"160 * 120", "176 * 144", "320 * 240", "352 * 288", "640 * 480"}},
                        Case{700, {"160 * 120", "176 * 144", "320 * 240", "352 * 288", "640 * 480"}}, Case{159, {}}}) {
    Open(VideoReply(c.maxWidth, {{"Cam A"}}));
    EXPECT_EQ(Titles(*ctrl->resolutionPopBtn), c.rows) << c.maxWidth;
  }
  Open(VideoReply(1920, {{"Cam A", 800, 600}}));
  EXPECT_EQ(ctrl->resolutionPopBtn->selectedItem()->title(), "1280 * 720");
}

TEST_F(RemoteSystemSet, APresetModeWithoutAResolutionRowIsSentAsCustom) {
  Open(VideoReply(159, {{"Cam A", 640, 480, 15, 395000, 0}}));
  VideoTab();
  ctrl->applyBtn->performClick();
  EXPECT_EQ(OneSent("SetVideoParam"), "SetVideoParam(4001,4002,{cam 0 640x480 fps 15 rate 395000 enc 1 mode 3 codec 3 "
                                      "in 0 def 1 time 0 vslip 0 denoise 0},1)");
}

TEST_F(RemoteSystemSet, AnSvcReplyLeavesOnlyCameraDefaultCameraTimeAndFlip) {
  Open(VideoReply(1920, {{"Cam A"}}, true));
  for (const auto& view : std::vector<std::shared_ptr<NSView>>{ctrl->cameraPopBtn, ctrl->cameraLab, ctrl->showSystemTime,
                                                               ctrl->vslipBtn})
    EXPECT_FALSE(view->isHidden());
  for (const auto& view : std::vector<std::shared_ptr<NSView>>{
           ctrl->videoInputLab, ctrl->inputPopBtn, ctrl->denoiseBtn, ctrl->resolutionLab, ctrl->resolutionPopBtn,
           ctrl->videoCodeLab, ctrl->encoderPopBtn, ctrl->videoModeLab, ctrl->fluencyModeBtn, ctrl->clearModeBtn,
           ctrl->equilibriumModeBtn, ctrl->customModeBtn, ctrl->frameTitleLab, ctrl->frameLab, ctrl->frameSlider,
           ctrl->bitRateTitleLab, ctrl->bitRateLab, ctrl->bitRateSlider, ctrl->encoderModeBtn})
    EXPECT_TRUE(view->isHidden());
}

TEST_F(RemoteSystemSet, AReplyAboutAnEarlierTargetIsDropped) {
  ctrl->showKQWindow();
  ctrl->setDwDstUserID(kOther);
  ctrl->setDwDstUserID(kTarget);
  ctrl->OnAudioParamRep(kTarget, kChair, AudioReply({"Mine"}, {"Mine out"}));
  ctrl->OnVideoParamRep(kTarget, kChair, VideoReply(1920, {{"My camera"}}));
  // The earlier target answers late.
  ctrl->OnAudioParamRep(kOther, kChair, AudioReply({"Old A", "Old B", "Old C"}, {"Old out"}));
  ctrl->OnVideoParamRep(kOther, kChair, VideoReply(1920, {{"Old camera"}, {"Old second"}}));
  EXPECT_EQ(Titles(*ctrl->microPopBtn), (std::vector<std::string>{"Mine"}));
  EXPECT_EQ(Titles(*ctrl->cameraPopBtn), (std::vector<std::string>{"My camera"}));
}

TEST_F(RemoteSystemSet, AVideoResetRestoresTheLastReplyAndSendsIt) {
  Open(VideoReply(1920, {{"Cam A", 640, 480, 15, 395000, 1}}));
  VideoTab();
  Choose(*ctrl->resolutionPopBtn, 2);
  Sent();
  ctrl->videoResetBtn->performClick();
  // The kept copy keeps the camera's mode: fluency's preset at its own size.
  EXPECT_EQ(OneSent("SetVideoParam"), "SetVideoParam(4001,4002,{cam 0 640x480 fps 25 rate 658900 enc 1 mode 1 codec 3 "
                                      "in 0 def 1 time 0 vslip 0 denoise 0},1)");
  EXPECT_EQ(ctrl->resolutionPopBtn->selectedItem()->tag(), 4);
}

TEST_F(RemoteSystemSet, ATargetWithoutCamerasLeavesTheVideoControlsDisabledAndSendsNothing) {
  Open(VideoReply(1920, {}));
  VideoTab();
  EXPECT_FALSE(ctrl->frameSlider->isEnabled());
  EXPECT_FALSE(ctrl->fluencyModeBtn->isEnabled());
  ctrl->applyBtn->performClick();
  Slide(*ctrl->bitRateSlider, 200);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RemoteSystemSet, ConfirmSendsTheShownHalfAndClosesCancelOnlyCloses) {
  Open(VideoReply(1920, {{"Cam A"}}));
  ASSERT_TRUE(ctrl->isWindowVisible());
  ctrl->confirmBtn->performClick();
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_FALSE(ctrl->isWindowVisible());
  ctrl->showKQWindow();
  ctrl->cancelBtn->performClick();
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(ctrl->isWindowVisible());
}

// The side-bar button.

TEST(SystemSetButton, TypesOneAndZeroSwapTheLookAndOtherTypesAreOnlyStored) {
  auto normal = NSImage::imageWithSize({10, 10}), selected = NSImage::imageWithSize({10, 10});
  auto button = KQSystemSetButton::initWithTitle("Audio", normal, selected);
  EXPECT_EQ(button->textField->stringValue(), "Audio");
  auto rgb = [](const NSColorRef& c) {
    return std::vector<int>{int(c->red * 255 + 0.5), int(c->green * 255 + 0.5), int(c->blue * 255 + 0.5)};
  };
  button->setType(1);
  EXPECT_EQ(button->iconImgV->image(), selected);
  EXPECT_EQ(rgb(button->textField->textColor()), (std::vector<int>{35, 145, 229}));
  button->setType(0);
  EXPECT_EQ(button->iconImgV->image(), normal);
  EXPECT_EQ(rgb(button->textField->textColor()), (std::vector<int>{58, 69, 84}));
  button->setType(2);
  EXPECT_EQ(button->type(), 2u);
  EXPECT_EQ(button->iconImgV->image(), normal);
  EXPECT_EQ(rgb(button->textField->textColor()), (std::vector<int>{58, 69, 84}));
}

TEST_F(RemoteSystemSet, APageButtonWithoutTargetReachesTheControllerThroughTheResponderChain) {
  ctrl->showKQWindow();
  ASSERT_FALSE(ctrl->videoSetBtn->target());
  ctrl->videoSetBtn->performClick();
  EXPECT_EQ(ctrl->videoSetBtn->type(), 1u);
  EXPECT_EQ(ctrl->audioSetBtn->type(), 0u);
  ctrl->audioSetBtn->performClick();
  EXPECT_EQ(ctrl->audioSetBtn->type(), 1u);
  EXPECT_FALSE(ctrl->audioSetView->isHidden());
}

}  // namespace
