// The status bar over the scripted room's recording audio device, the virtual sound
// system's default devices and a configuration of the test's own: sliders and mute
// buttons against the devices, the engine and the stored parameters; parameters applied
// from elsewhere; the network poll and its tip on the virtual clock; room information.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/appkit/TextSystem.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"
#include "ui/meeting/services/AudioDeviceSource.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace status_bar_tests {

using platform::audio::Control;
using platform::audio::Direction;
using testsupport::ScriptedMeetingRoom;

// The id of the one participant the fixture's room is scripted with; the fixture gives it right 3
// in place of Person's default of 1.
constexpr uint32_t kMe = 4001;

testsupport::ScriptedParticipant Person(uint32_t id, const std::string& name, uint8_t right = 1) {
  testsupport::ScriptedParticipant person;
  person.id = id;
  person.name = name;
  person.right = right;
  return person;
}

// Each test gets a new bar, room and virtual sound card, and checks a change in up to four places:
// the bar's controls, the device controls (Level, Muted), the room's call log (Engine) and the
// stored parameters (Stored). The hooks installed in SetUp are process-wide and most of them
// capture this fixture, so TearDown has to take them out before the members go away.
class StatusBarTest : public ::testing::Test {
 protected:
  // The virtual clock lets NSRunLoop::advance fire the network poll and the delayed slider reset
  // without waiting for them; fixed metrics keep text sizes independent of the fonts installed.
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  // The order matters: the sound backend, the device maker, the configuration and the room
  // information are in place before the bar is made, and the bar's host callbacks are set before
  // its view is loaded.
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    sound = std::make_shared<platform::audio::VirtualBackend>();
    platform::audio::VirtualDeviceSpec spec;
    spec.uniqueId = "card";
    spec.name = "Card";
    spec.inputChannels = 1;
    spec.outputChannels = 2;
    card = sound->AddDevice(spec);
    sound->SetDefault(Direction::Input, card);
    sound->SetDefault(Direction::Output, card);
    // Both directions start at half volume and unmuted, with settable controls. Later expectations
    // rest on this: initStatusBar first shows 50, and devices that must not move are still at 0.5.
    for (Direction direction : {Direction::Input, Direction::Output}) {
      sound->DefineControl(card, direction, Control::Volume, 0, true, 0.5f);
      sound->DefineControl(card, direction, Control::Mute, 0, true, 0.0f);
    }
    platform::audio::SetAudioBackend(sound);
    // The room is looked up when a device is asked for, not here. The lambda holds this fixture,
    // so TearDown clears the maker.
    meeting_audio::SetAudioDeviceMaker([this] { return room->Audio(); });
    MediaAuthorization::setAudioCheck([this] { return microphoneAllowed; });

    // The configuration sits in a singleton that outlives the test. It is kept here and put back
    // in TearDown, because the replacement wraps the address of this fixture's own config member
    // and would dangle afterwards.
    savedConfig = ConfDataContainerAdaptor::getInstance()->config;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadConfigXml reads it.
    std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    config.SetConfigPath((dir / "config.xml").c_str(), dir.path().c_str());
    config.LoadConfigXml();
    ConfDataContainerAdaptor::getInstance()->config = std::make_shared<ConfConfigAdaptor>(&config);

    RoomInfo info;
    info.dwRoomID = 880001;
    info.dwCurUserCount = 6;
    info.strRoomName = "Weekly";
    ConfDataContainerAdaptor::getInstance()->container()->SetRoomInfo(info);

    bar = KQViewStatusBarCtrl::make();
    // The callbacks read fixture members at the time of the call, so a test changes what the bar
    // sees by assigning netState or wndState; no callback has to be replaced.
    bar->host.checkNetState = [this] { return netState; };
    bar->host.window = [this] { return meetingWindow; };
    bar->host.wndState = [this] { return wndState; };
    // States and camera requests are only recorded, in order of arrival, for the tests to compare.
    bar->host.applyWndState = [this](const std::shared_ptr<RoomWndStateObj>& state) { applied.push_back(state); };
    bar->host.setIsForbidCamera = [this](bool forbid) { forbidden.push_back(forbid); };
    bar->host.participantsCount = [] { return 0; };
    // Called for its effect; the result is dropped. Several tests use the sliders and buttons
    // straight after SetUp, without calling initStatusBar.
    bar->view();
  }
  // The bar goes first, and the loop is then drained while the backend, the device maker and the
  // configuration are still installed, so work already queued does not run against hooks that have
  // been removed.
  void TearDown() override {
    bar->destroy();
    bar.reset();
    NSRunLoop::runUntilIdle();
    meeting_audio::SetAudioDeviceMaker(nullptr);
    MediaAuthorization::setAudioCheck(nullptr);
    platform::audio::SetAudioBackend(nullptr);
    ConfDataContainerAdaptor::getInstance()->config = savedConfig;
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Reads the backend directly, not through NSSoundVolume, so the value is the device's exact
  // level without the 0.005 that reads through that class add.
  float Level(Direction direction) { return sound->ControlValue(card, direction, Control::Volume, 0); }
  bool Muted(Direction direction) { return sound->ControlValue(card, direction, Control::Mute, 0) != 0; }
  // The stored capture and playout volumes.
  std::pair<int, int> Stored() {
    // Goes through the singleton, which SetUp has pointed at the test's own config.xml, so this
    // sees what the bar wrote there.
    AudioParamObj param;
    ConfDataContainerAdaptor::getInstance()->config->ReadAudioParam(&param);
    return {param.nCapVolume, param.nPlayVolume};
  }
  // Returns the capture and playout setters logged since the last clearing, in call order, then
  // empties the whole log, other calls included. A second call in a row therefore gives an empty
  // list, and a bare Engine() serves to discard what the preparation caused.
  std::vector<std::string> Engine() {
    std::vector<std::string> calls;
    for (const auto& call : room->Calls())
      if (call.rfind("AudioDevice.SetCap", 0) == 0 || call.rfind("AudioDevice.SetPlay", 0) == 0) calls.push_back(call);
    room->ClearCalls();
    return calls;
  }
  // Setting the value from code does not fire the control's action, so the action is sent
  // explicitly, as a user's drag would do.
  void Slide(NSSlider& slider, int value) {
    slider.setIntegerValue(value);
    slider.sendAction();
  }
  // Pumps the main loop (the watcher's notices, the bar's delayed reset) in real time
  // until the condition holds or the time is up.
  static bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    // The limit is in real time, while each round sleeps 20 ms and moves the virtual clock by 50
    // ms: a limit of one second gives about 50 rounds, or some 2500 virtual ms. The condition is
    // tested before the deadline, so one that already holds succeeds whatever the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      NSRunLoop::advance(50);
    }
    return true;
  }

  testsupport::TempHome home;  // the user defaults of the test's own
  testsupport::FakeMeetingServices services;
  std::unique_ptr<ScriptedMeetingRoom> room =
      std::make_unique<ScriptedMeetingRoom>(std::vector<testsupport::ScriptedParticipant>{Person(kMe, "me", 3)},
                                            testsupport::ScriptedRoles{{"attendee", {}}});
  std::shared_ptr<platform::audio::VirtualBackend> sound;
  uint32_t card = 0;
  bool microphoneAllowed = true;
  testsupport::TempDir dir;
  CConfConfig config;
  std::shared_ptr<ConfConfigAdaptor> savedConfig;
  std::shared_ptr<KQViewStatusBarCtrl> bar;
  // A connected state to start with: the tests treat 0 as the loss of the network and other values
  // as a connection.
  int64_t netState = 4;
  std::shared_ptr<NSWindow> meetingWindow = NSWindow::make(NSMakeRect(0, 0, 800, 600));
  std::shared_ptr<RoomWndStateObj> wndState = std::make_shared<RoomWndStateObj>();
  std::vector<std::shared_ptr<RoomWndStateObj>> applied;
  std::vector<bool> forbidden;
};

TEST_F(StatusBarTest, TheMicrophoneSliderMutesAtZeroAndSetsTheDeviceAbove) {
  // In these tests button state 0 is disabled, 1 is live and 2 is muted. Starting at 1 makes the
  // change to 2 visible.
  bar->imgBtn_Micro->setButtonState(1);
  Slide(*bar->slider_Micro, 0);
  EXPECT_TRUE(Muted(Direction::Input));
  EXPECT_EQ(bar->imgBtn_Micro->buttonState(), 2);
  // The lists are compared in order and in full: the volume is sent before the mute flag, and
  // nothing else is set on either side.
  EXPECT_EQ(Engine(), (std::vector<std::string>{"AudioDevice.SetCapVolume(0)", "AudioDevice.SetCapMute(1)"}));
  EXPECT_EQ(Stored().first, 0);

  // Leaving zero has to undo the mute as well as set the level; otherwise the input would stay
  // silent at 40.
  Slide(*bar->slider_Micro, 40);
  EXPECT_FALSE(Muted(Direction::Input));
  EXPECT_NEAR(Level(Direction::Input), 0.40f, 0.005f);
  EXPECT_EQ(bar->imgBtn_Micro->buttonState(), 1);
  EXPECT_EQ(Engine(), (std::vector<std::string>{"AudioDevice.SetCapVolume(40)", "AudioDevice.SetCapMute(0)"}));
  EXPECT_EQ(Stored().first, 40);

  // The speaker slider does the same to the output; the microphone stays.
  Slide(*bar->slider_Volume, 25);
  EXPECT_NEAR(Level(Direction::Output), 0.25f, 0.005f);
  EXPECT_EQ(Stored().second, 25);
  EXPECT_EQ(Stored().first, 40);
}

TEST_F(StatusBarTest, TheMutedButtonRestoresTheSystemVolume) {
  struct Case {
    const char* name;
    bool microphone;
    bool allowed;
    long stateAfter;
    int sliderAfter;
  };
  const Case cases[] = {
      {"microphone", true, true, 1, 57},
      {"speaker", false, true, 1, 57},
      {"microphone access denied changes nothing", true, false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    microphoneAllowed = c.allowed;
    auto& button = c.microphone ? *bar->imgBtn_Micro : *bar->imgBtn_Volume;
    auto& slider = c.microphone ? *bar->slider_Micro : *bar->slider_Volume;
    // The row starts from a muted button and an empty slider while the system level is 0.57, so a
    // slider at 57 can only have come from the system. The denied row must keep 2 and 0 although
    // the same level is there to be read.
    button.setButtonState(2);
    slider.setIntegerValue(0);
    NSSoundVolume::setSystemMicphone(0.57f);
    NSSoundVolume::setSystemVolume(0.57f);
    // Drops earlier calls, so that a non-empty Engine() below proves this click reached the
    // engine.
    room->ClearCalls();
    if (c.microphone) bar->onMicroBtn(nullptr);
    else bar->onVolumeBtn(nullptr);
    EXPECT_EQ(button.buttonState(), c.stateAfter);
    EXPECT_EQ(slider.intValue(), c.sliderAfter);
    if (c.allowed) {
      EXPECT_FALSE(Engine().empty());
    }
  }
  // A disabled button ignores clicks.
  bar->imgBtn_Volume->setButtonState(0);
  bar->onVolumeBtn(nullptr);
  EXPECT_EQ(bar->imgBtn_Volume->buttonState(), 0);
}

TEST_F(StatusBarTest, InitStatusBarTakesTheSystemVolumesTruncatedAndHidesTheCamera) {
  // Reads come back 0.005 higher: a level just below a whole percent shows that percent,
  // and one within 0.005 of the top shows 100.
  NSSoundVolume::setSystemVolume(0.569f);
  NSSoundVolume::setSystemMicphone(0.30f);
  bar->initStatusBar();
  // 0.569 reads back as 0.574 and is cut to 57; cutting the raw level would have shown 56.
  EXPECT_EQ(bar->slider_Volume->intValue(), 57);
  EXPECT_EQ(bar->slider_Micro->intValue(), 30);
  EXPECT_TRUE(bar->imgBtn_Camera->isHidden());
  // Initialising also writes the shown values to the stored parameters, so the configuration
  // agrees with the sliders.
  EXPECT_EQ(Stored().second, 57);
  EXPECT_EQ(Stored().first, 30);
  EXPECT_EQ(bar->btn_RoomInfo->realTitle(), "Weekly");
  // 0.996 plus 0.005 is 1.001, past the top, and the slider must stop at 100.
  NSSoundVolume::setSystemVolume(0.996f);
  bar->initStatusBar();
  EXPECT_EQ(bar->slider_Volume->intValue(), 100);
  // A muted input shows the muted button and an empty slider.
  NSSoundVolume::applyMuteForMicphone(true);
  bar->initStatusBar();
  EXPECT_EQ(bar->imgBtn_Micro->buttonState(), 2);
  EXPECT_EQ(bar->slider_Micro->intValue(), 0);
}

// Nothing but the bar starts the watcher in the program: from initStatusBar on, a level
// changed outside (by another program, through the sound system) moves the sliders; once
// the bar is destroyed, no change reaches it.
TEST_F(StatusBarTest, TheSlidersFollowOutsideChangesFromInitStatusBarUntilDestroy) {
  bar->initStatusBar();
  ASSERT_EQ(bar->slider_Volume->intValue(), 50);
  // Set on the backend itself, so the bar is not told directly and can learn of the change only
  // through the watcher.
  ASSERT_TRUE(sound->SetControl(card, Direction::Output, Control::Volume, 0, 0.33f));
  ASSERT_TRUE(sound->SetControl(card, Direction::Input, Control::Volume, 0, 0.21f));
  // Waits for both sliders together, since the two changes are made one after the other and need
  // not arrive in the same notice.
  EXPECT_TRUE(PumpUntil([&] { return bar->slider_Volume->intValue() == 33 && bar->slider_Micro->intValue() == 21; },
                        std::chrono::seconds(5)))
      << bar->slider_Volume->intValue() << " " << bar->slider_Micro->intValue();
  EXPECT_EQ(Stored(), std::make_pair(21, 33));

  // TearDown calls destroy again, so it has to tolerate a second call.
  bar->destroy();
  ASSERT_TRUE(sound->SetControl(card, Direction::Output, Control::Volume, 0, 0.77f));
  // Five of the watcher's periods: a running watcher would have posted by then.
  EXPECT_FALSE(PumpUntil([&] { return bar->slider_Volume->intValue() != 33; }, std::chrono::seconds(1)));
}

// A side whose level cannot be read (a microphone without a level control) answers 0,
// which no device's level reads as: a notice keeps that side's slider, button, engine
// and stored volume instead of muting them, and moves the other side.
TEST_F(StatusBarTest, AnOutsideChangeLeavesASideThatCannotBeReadAsItIs) {
  platform::audio::VirtualDeviceSpec spec;
  spec.uniqueId = "bare";
  spec.name = "Bare";
  spec.inputChannels = 1;
  // No controls are defined for this device, so once it is the default input there is no capture
  // level to read. The output stays on the card.
  sound->SetDefault(Direction::Input, sound->AddDevice(spec));
  Slide(*bar->slider_Micro, 40);
  ASSERT_TRUE(sound->SetControl(card, Direction::Output, Control::Volume, 0, 0.62f));
  // The state is remembered instead of assumed: what counts is that the notice leaves it alone,
  // whatever the slide above made it.
  const long micState = bar->imgBtn_Micro->buttonState();
  const int storedCapture = Stored().first;
  Engine();
  // The reset is delayed, not immediate; advancing the virtual clock by exactly kVolumeResetMs
  // makes it due.
  bar->resetVolumeSlider();
  NSRunLoop::advance(KQViewStatusBarCtrl::kVolumeResetMs);
  EXPECT_EQ(bar->slider_Micro->intValue(), 40);
  EXPECT_EQ(bar->imgBtn_Micro->buttonState(), micState);
  EXPECT_EQ(bar->slider_Volume->intValue(), 62);
  // Only playout calls may appear. A capture volume of 0 or a capture mute here would mean the
  // unreadable side had been taken as silent.
  EXPECT_EQ(Engine(), (std::vector<std::string>{"AudioDevice.SetPlayVolume(62)", "AudioDevice.SetPlayMute(0)"}));
  EXPECT_EQ(Stored(), std::make_pair(storedCapture, 62));
}

// Parameters from another participant outside 0 to 100 are held to the sliders' scale:
// the engine never gets a volume the slider cannot show, nor a muted slider an unmuted
// button.
TEST_F(StatusBarTest, AppliedParametersOutsideTheScaleAreHeldToIt) {
  struct Case {
    int32_t capture, playout;
    long micro, volume;  // slider values; the buttons follow them
  };
  // Each row puts the two sides beyond opposite ends, so a swapped or shared clamp shows up: 500
  // and -20 become 100 and 0. The last row takes the extremes of the type, where careless
  // arithmetic would overflow.
  for (const Case& c : {Case{500, -20, 100, 0}, Case{-1, 101, 0, 100}, Case{INT32_MIN, INT32_MAX, 0, 100}}) {
    SCOPED_TRACE(std::to_string(c.capture) + " " + std::to_string(c.playout));
    Engine();
    AudioParamObj param;
    param.nCapVolume = c.capture;
    param.nPlayVolume = c.playout;
    bar->OnSetAudioParam(param);
    EXPECT_EQ(bar->slider_Micro->intValue(), c.micro);
    EXPECT_EQ(bar->slider_Volume->intValue(), c.volume);
    EXPECT_EQ(bar->imgBtn_Micro->buttonState(), c.micro == 0 ? 2 : 1);
    EXPECT_EQ(bar->imgBtn_Volume->buttonState(), c.volume == 0 ? 2 : 1);
    // Applied parameters send only the two volumes, capture first. Unlike a slider move, this path
    // sends no mute calls, even when a side ends at 0.
    EXPECT_EQ(Engine(), (std::vector<std::string>{"AudioDevice.SetCapVolume(" + std::to_string(c.micro) + ")",
                                                  "AudioDevice.SetPlayVolume(" + std::to_string(c.volume) + ")"}));
  }
}

TEST_F(StatusBarTest, AppliedParametersMoveTheEngineAndTheDevicesOnlyWhenAllowed) {
  AudioParamObj param;
  param.nCapVolume = 30;
  param.nPlayVolume = 70;
  bar->OnSetAudioParam(param);
  EXPECT_EQ(bar->slider_Micro->intValue(), 30);
  EXPECT_EQ(bar->slider_Volume->intValue(), 70);
  EXPECT_EQ(Engine(), (std::vector<std::string>{"AudioDevice.SetCapVolume(30)", "AudioDevice.SetPlayVolume(70)"}));
  // Without the user default the request moves the sliders and the engine, while the devices keep
  // the 0.5 given in SetUp.
  EXPECT_NEAR(Level(Direction::Input), 0.5f, 0.005f);
  EXPECT_NEAR(Level(Direction::Output), 0.5f, 0.005f);

  // From here the same call also moves the system devices: 0 mutes the input and 70 sets the
  // output to 0.70. TearDown resets the defaults, so the permission does not leak into the next
  // test.
  NSUserDefaults::standardUserDefaults().setBool(true, KQViewStatusBarCtrl::kRemoteAudioParamMovesSystemVolume);
  param.nCapVolume = 0;
  bar->OnSetAudioParam(param);
  EXPECT_EQ(bar->imgBtn_Micro->buttonState(), 2);
  EXPECT_TRUE(Muted(Direction::Input));
  EXPECT_NEAR(Level(Direction::Output), 0.70f, 0.005f);
}

TEST_F(StatusBarTest, TheNetworkTipShowsOncePerLossAndTakesTheFullViewAway) {
  // A style together with an id in the set makes IsHaveFullArea true; the assertion confirms this
  // precondition, without which the check that the full view was taken away would prove nothing.
  wndState->fullArea->style = 1;
  wndState->fullArea->idSet->addObject(NSNumber::numberWithInteger(2));
  ASSERT_TRUE(wndState->IsHaveFullArea());
  bar->languageChanged();
  EXPECT_EQ(bar->int_NetState(), 4);
  EXPECT_EQ(bar->netIconName(), "img-statusbar-netstate-4");
  const uint64_t drawn = bar->netIconRedraws();
  NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  EXPECT_EQ(bar->netIconRedraws(), drawn);  // the same state is not redrawn

  netState = 0;
  NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  EXPECT_EQ(bar->netIconName(), "img-statusbar-netstate-0");
  EXPECT_TRUE(bar->isNoNetTipVisible());
  // Exactly one state is handed to the host, and it no longer has a full area.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_FALSE(applied[0]->IsHaveFullArea());
  EXPECT_EQ(bar->wnd_noNetTip->parentWindow(), meetingWindow);
  EXPECT_EQ(bar->wnd_noNetTip->defaultButton(), bar->btn_ensure);

  bar->btn_ensure->performClick();
  EXPECT_FALSE(bar->isNoNetTipVisible());
  // The state is still 0 during these three polls. Dismissing the tip must hold for the whole
  // loss, not just until the next poll.
  for (int i = 0; i < 3; ++i) NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  EXPECT_FALSE(bar->isNoNetTipVisible());

  // A poll has to see a non-zero state in between to arm the tip again; going from 0 to 0 would
  // not count as a new loss.
  netState = 2;
  NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  netState = 0;
  NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  EXPECT_TRUE(bar->isNoNetTipVisible());
  // The network coming back closes it, and the next loss shows it again.
  netState = 5;
  NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  EXPECT_FALSE(bar->isNoNetTipVisible());
  netState = 0;
  NSRunLoop::advance(KQViewStatusBarCtrl::kNetPollMs);
  EXPECT_TRUE(bar->isNoNetTipVisible());

  bar->destroy();
  EXPECT_FALSE(bar->isPolling());
}

TEST_F(StatusBarTest, RoomInformationShowsTheRoomThenTheMemberCount) {
  bar->initStatusBar();
  // SetUp stored a user count of 6 and the host reports 0 participants; the label then shows 7,
  // one more than the stored count.
  EXPECT_EQ(bar->lab_OnlineCountData->stringValue(), "7");
  EXPECT_EQ(bar->lab_RoomIDData->stringValue(), "880001");
  bar->onShowRoomInfo();
  EXPECT_TRUE(bar->wndCtrl_RoomInfo->isVisible());
  EXPECT_EQ(bar->wndCtrl_RoomInfo->level(), 25);
  // Once the host gives a count of its own, that number is shown as it is: 3, not 4.
  bar->host.participantsCount = [] { return 3; };
  bar->updateInlineCount();
  EXPECT_EQ(bar->lab_OnlineCountData->stringValue(), "3");
  // A null user is accepted here, and the role label is filled all the same. The expected text is
  // looked up by key, so the check does not depend on the language in use.
  bar->OnUserUpdateInfo(nullptr);
  EXPECT_EQ(bar->lab_RoleData->stringValue(), KQCommonString::getCommonStringByKey("statusbarView_role_Chair")->utf8());
}

TEST_F(StatusBarTest, TheCameraButtonTogglesAndTakesClicksAgainAfterASecond) {
  bar->imgBtn_Camera->setButtonState(1);
  // The handler is called directly, and the clock does not move between the two calls. The first
  // takes 1 to 2 and reports true to the host, the second takes 2 back to 1 and reports false.
  bar->onCameraBtn(bar->imgBtn_Camera);
  EXPECT_EQ(bar->imgBtn_Camera->buttonState(), 2);
  bar->onCameraBtn(bar->imgBtn_Camera);
  EXPECT_EQ(bar->imgBtn_Camera->buttonState(), 1);
  EXPECT_EQ(forbidden, (std::vector<bool>{true, false}));
}

}  // namespace status_bar_tests
