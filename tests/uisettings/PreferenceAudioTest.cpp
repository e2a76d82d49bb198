// The audio pane over the process's conference container, started on a configuration in
// a temporary data folder with the fake kit's three microphones and two speakers, and a
// pulseaudio of the test's own as the system output (pactl and xmllint are the oracles);
// its picture headless and on an Xvfb of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/PngPicture.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/TempDir.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/meeting/services/NSSoundVolume.h"
#include "ui/settings/PreferenceAudioViewController.h"

namespace {

std::string Sink() { return testsupport::PulseSoundServer::Device("sink"); }
// The arguments reach a shell unchanged, so a caller can chain a second command with &&, as SetUp
// does. A result of 0 then means that both worked.
int Pactl(const std::string& args) { return testsupport::Shell("pactl " + args); }

// Each test prepares the store, the devices and the sink, then calls Load and works the pane's
// controls. Results are read from four sides: the record through the adaptor, the file on disk
// through XPath, the device's calls through the kit's trace, and the real sink through pulse.
class PreferenceAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  void SetUp() override {
    ASSERT_TRUE(pulse.Running()) << pulse.Log();
    // The tests count on 50 percent and no mute, both as the slider's first value and as the sign
    // that the sink was left alone.
    ASSERT_EQ(Pactl("set-sink-volume " + Sink() + " 50% && pactl set-sink-mute " + Sink() + " 0"), 0);
    setenv("CORVALINK_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "data");
    // Has to be on disk before InitConfig is given its path.
    testsupport::WriteFile(home / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
                           "<ProductID>corvalink-test</ProductID>\n</root>\n");
    // A device's place here is the tag of its item in the pop-up. "USB Headset" stands at 1 in
    // both lists, so a title alone does not tell a microphone from a speaker.
    kit.microphones = {L"Built-in Microphone", L"USB Headset", L"Studio Mic"};
    kit.speakers = {L"Built-in Speaker", L"USB Headset"};
    container = CConfDataContainer::GetInstance();
    ASSERT_TRUE(container->InitConfig((home / "config.xml").c_str(), (home / "data").c_str()));
    ASSERT_TRUE(container->Init("", (home / "data").c_str()));
    // The process's configuration outlives a test: each starts from the record a new
    // installation has.
    AudioParam fresh;
    // With 255 in the store the pane has to take its selection from the device in use, which the
    // first test depends on.
    fresh.nCapDevIndex = 255;
    fresh.nPlayDevIndex = 255;
    fresh.nCapVolume = 100;
    fresh.nPlayVolume = 100;
    container->GetConfConfig()->GetDefaultAudioParam(&fresh);
    container->GetConfConfig()->SetAudioParam(fresh);
    savedConfig = ConfDataContainerAdaptor::getInstance()->config;
    // The adaptor container is shared by the whole process and has to speak to this test's
    // configuration. The former adaptor is kept so that TearDown can put it back.
    ConfDataContainerAdaptor::getInstance()->config = std::make_shared<ConfConfigAdaptor>(container->GetConfConfig());
  }
  void TearDown() override {
    // The listeners stop before the pane goes, so no new notice is raised for it. The run loop is
    // then emptied while the configuration and the container are still there.
    NSSoundVolume::stopVolumeListeners();
    pane.reset();
    NSRunLoop::runUntilIdle();
    ConfDataContainerAdaptor::getInstance()->config = savedConfig;
    // gtest runs TearDown even when SetUp stopped at a fatal assertion, and the pointer is still
    // null if that came before GetInstance.
    if (container) container->Release();
    unsetenv("CORVALINK_HOME");
  }
  // The room's devices, as entering a room makes them.
  void MakeDevices() {
    // Tests that leave MakeDevices out have no audio device at all, which is a case of its own
    // further down.
    ASSERT_TRUE(container->CreateComponent());
    ASSERT_NE(kit.Audio(), nullptr);
  }
  void Load() {
    pane = PreferenceAudioViewController::init();
    // Asking for the view is what loads the pane, so stored values, devices in use and the state
    // of the sink must be set before Load.
    pane->view();
  }
  // Reads a new copy each time, so a test sees what was written and not the record the pane holds
  // in memory.
  std::shared_ptr<AudioParamObj> Stored() {
    auto param = std::make_shared<AudioParamObj>();
    ConfDataContainerAdaptor::getInstance()->config->ReadAudioParam(param.get());
    return param;
  }
  void StoreVolume(int32_t volume) {
    // Starts from the stored record, so only the volume changes and the device indexes stay.
    auto param = Stored();
    param->nPlayVolume = volume;
    ConfDataContainerAdaptor::getInstance()->config->WriteAudioParam(param.get());
  }
  std::string XPath(const std::string& expr) {
    std::string file;
    container->GetConfConfig()->GetConfigDataFilePath(&file);
    // Reads the file itself, which shows that a value was really saved. string() gives an empty
    // text for an element that is not there, and the error output is dropped, so a file that
    // cannot be read also gives an empty text.
    std::string out = testsupport::ShellOutput("xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The audio device's calls since the last look, those that start with one of prefixes.
  std::vector<std::string> Calls(const std::vector<std::string>& prefixes) {
    std::vector<std::string> calls;
    // The prefix is compared after "AudioDevice.", whose 12 characters are cut off the result. An
    // empty prefix matches every audio call. A call that matches two prefixes would be listed
    // twice, so the prefixes of one look must not overlap.
    for (const std::string& call : kit.Trace().Calls())
      for (const std::string& prefix : prefixes)
        if (call.rfind("AudioDevice." + prefix, 0) == 0) calls.push_back(call.substr(12));
    // Drops the whole trace, including calls that matched no prefix.
    kit.Trace().Clear();
    return calls;
  }
  void Slide(int value) {
    // Setting the value does not run the slider's action, so it is sent separately, as a user's
    // drag would.
    pane->volumeSlider->setIntegerValue(value);
    pane->volumeSlider->sendAction();
  }
  static void Choose(NSPopUpButton& popUp, long tag) {
    // Goes through the menu item, so the selection and the action happen together as on a click.
    // The tag has to be in the list.
    popUp.menu()->performActionForItemAtIndex(popUp.menu()->indexOfItemWithTag(tag));
  }
  static std::vector<std::string> Titles(NSPopUpButton& popUp) {
    std::vector<std::string> titles;
    for (const auto& item : popUp.menu()->itemArray()) titles.push_back(item->title());
    return titles;
  }

  // Members are destroyed in reverse order after TearDown, so the sound server and the folder are
  // still there while the kit is taken down.
  testsupport::PulseSoundServer pulse;
  testsupport::TempDir home;
  testsupport::FakeComponents kit;  // made before the framework starts
  CConfDataContainer* container = nullptr;
  std::shared_ptr<ConfConfigAdaptor> savedConfig;
  std::shared_ptr<PreferenceAudioViewController> pane;
};

TEST_F(PreferenceAudio, TheDeviceInUseTakesTheStoredIndex255AndTheNextApplyStoresIt) {
  MakeDevices();
  // Microphone 2 and speaker 1 are in use, neither of them the first in its list, so a pane that
  // simply selected item 0 would fail.
  kit.Audio()->SetDevicesInUse(2, 1);
  ASSERT_EQ(Stored()->nCapDevIndex, 255);
  Load();
  EXPECT_EQ(Titles(*pane->micPopBtn), (std::vector<std::string>{"Built-in Microphone", "USB Headset", "Studio Mic"}));
  EXPECT_EQ(Titles(*pane->speakerPopBtn), (std::vector<std::string>{"Built-in Speaker", "USB Headset"}));
  ASSERT_NE(pane->micPopBtn->selectedItem(), nullptr);
  EXPECT_EQ(pane->micPopBtn->selectedItem()->tag(), 2);
  EXPECT_EQ(pane->speakerPopBtn->selectedItem()->tag(), 1);
  EXPECT_EQ(XPath("//Audio/AudioCapture"), "255") << "loading stores no index";
  // Only the speaker is chosen, yet the whole record is stored. The microphone index found at load
  // goes with it, and 255 becomes 2.
  Choose(*pane->speakerPopBtn, 0);
  EXPECT_EQ(XPath("//Audio/AudioCapture"), "2");
  EXPECT_EQ(XPath("//Audio/AudioPlayer"), "0");
}

TEST_F(PreferenceAudio, TheSliderMutesAtZeroAndSetsTheSinkAbove) {
  MakeDevices();
  Load();
  EXPECT_EQ(pane->volumeSlider->intValue(), 50);
  kit.Trace().Clear();
  // Zero mutes the sink and leaves its level at 50, while the stored volume does become 0.
  Slide(0);
  EXPECT_EQ(Calls({"SetPlay"}), (std::vector<std::string>{"SetPlayVolume(0)", "SetPlayMute(1)"}));
  EXPECT_TRUE(pulse.Muted("sink"));
  EXPECT_EQ(pulse.Percent("sink"), 50);
  EXPECT_EQ(Stored()->nPlayVolume, 0);
  // Any level above zero has to lift the mute as well, since the sink is still muted from the step
  // before.
  Slide(40);
  EXPECT_EQ(Calls({"SetPlay"}), (std::vector<std::string>{"SetPlayVolume(40)", "SetPlayMute(0)"}));
  EXPECT_FALSE(pulse.Muted("sink"));
  EXPECT_EQ(pulse.Percent("sink"), 40);
  EXPECT_EQ(Stored()->nPlayVolume, 40);
}

TEST_F(PreferenceAudio, ResetShowsTheDefaultsAndStoresNothingUntilTheNextChange) {
  MakeDevices();
  auto changed = Stored();
  // Both indexes and nANS are moved away from their defaults, so a reset that wrote to the store
  // would show in the checks below.
  changed->nCapDevIndex = 1;
  changed->nPlayDevIndex = 1;
  changed->nANS = 0;
  ConfDataContainerAdaptor::getInstance()->config->WriteAudioParam(changed.get());
  Load();
  EXPECT_EQ(pane->micPopBtn->selectedItem()->tag(), 1);
  kit.Trace().Clear();
  pane->audioResetBtn->sendAction();
  auto defaults = Stored();
  ConfDataContainerAdaptor::getInstance()->config->GetDefaultAudioParam(defaults.get());
  // If the default were 0 as well, the checks on nANS would pass without any reset.
  ASSERT_NE(defaults->nANS, 0) << "the default differs from the stored record";
  EXPECT_EQ(pane->audioParam->nANS, defaults->nANS);
  EXPECT_EQ(pane->ANSBtn->state(), 1);
  EXPECT_EQ(Stored()->nCapDevIndex, 1);
  EXPECT_EQ(Stored()->nPlayDevIndex, 1);
  EXPECT_EQ(XPath("//Audio/AudioCapture"), "1");
  // The empty prefix lists every call to the audio device, so this shows that there was none of
  // any kind.
  EXPECT_EQ(Calls({""}), std::vector<std::string>{}) << "the device is left";
  // The next change stores the whole default record.
  pane->AGCBtn->setState(1);
  // The box is hidden but its action still works, and setState alone would not run it. Only AGC is
  // touched here, so an nANS changed in the store must come from the default record held since the
  // reset.
  pane->AGCBtn->sendAction();
  EXPECT_EQ(Stored()->nANS, defaults->nANS);
  EXPECT_EQ(Stored()->nAGC, 1);
}

TEST_F(PreferenceAudio, ChoosingTheSelectedSpeakerAgainStillAppliesAndRestartsBoth) {
  MakeDevices();
  kit.Audio()->SetDevicesInUse(0, 1);
  Load();
  // The first choice settles the selection and its calls are cleared away, so what follows belongs
  // to choosing the same item a second time.
  Choose(*pane->speakerPopBtn, 1);
  kit.Trace().Clear();
  pane->audioParam->nVAD = 1;  // shows that the whole record is stored
  Choose(*pane->speakerPopBtn, 1);
  EXPECT_EQ(XPath("//Audio/VAD"), "1");
  const std::vector<std::string> calls = Calls({"SetParam", "StopPlay", "StartPlay", "StopCapture", "StartCapture"});
  // At least one SetParam and the four calls that stop and start both directions.
  ASSERT_GE(calls.size(), 5u);
  // The record applied (the engine's parameters last), then playback restarted, then
  // capture.
  std::string all;
  for (const std::string& call : calls) all += call + " ";
  // Searched from the back, because applying the record may set several parameters and the restart
  // has to follow the last of them.
  const auto lastParam = std::find_if(calls.rbegin(), calls.rend(),
                                      [](const std::string& call) { return call.rfind("SetParam", 0) == 0; });
  ASSERT_NE(lastParam, calls.rend()) << all;
  // The distance from rbegin is the number of calls after the last SetParam. With six calls and
  // that one at index 1 it is 4, so the copied part starts at index 2. StartPlay(1) and
  // StartCapture(0) carry the devices set as in use above.
  EXPECT_EQ(std::vector<std::string>(calls.end() - (lastParam - calls.rbegin()), calls.end()),
            (std::vector<std::string>{"StopPlay()", "StartPlay(1)", "StopCapture()", "StartCapture(0)"}))
      << all;
}

TEST_F(PreferenceAudio, AMutedSystemOutputAtLoadGivesZeroAndStoresIt) {
  MakeDevices();
  ASSERT_EQ(Pactl("set-sink-mute " + Sink() + " 1"), 0);
  // 70 differs from both the sink's 50 and the expected 0, so the result shows which source the
  // pane took.
  StoreVolume(70);
  Load();
  EXPECT_EQ(pane->volumeSlider->intValue(), 0);
  EXPECT_EQ(Stored()->nPlayVolume, 0);
  // The mute counts as zero for the pane, but the level behind it is not touched.
  EXPECT_EQ(pulse.Percent("sink"), 50);
}

// A system output that cannot be read answers 0, which is no level (a device's own reads
// at least 0.005): the stored volume is shown and kept, and a notice moves nothing.
TEST_F(PreferenceAudio, AnUnreadableSystemOutputAtLoadKeepsTheStoredVolume) {
  MakeDevices();
  StoreVolume(70);
  // Without a backend the system output cannot be read, while the fake device and the store work
  // as before.
  platform::audio::SetAudioBackend(nullptr);
  Load();
  EXPECT_EQ(pane->volumeSlider->intValue(), 70);
  EXPECT_EQ(Stored()->nPlayVolume, 70);
  NSNotificationCenter::defaultCenter().postNotification(NSSoundVolume::kAudioOutputVolumeChange);
  // The full delay passes, so a slider that followed the notice would have moved by now.
  NSRunLoop::advance(PreferenceAudioViewController::kFollowDelayMs);
  EXPECT_EQ(pane->volumeSlider->intValue(), 70);
  // The backend holds for the whole process. The checks above do not end the test when they fail,
  // so this line is still reached.
  platform::audio::SetAudioBackend(pulse.Backend());
}

TEST_F(PreferenceAudio, ADeviceChangeAfterTheSliderStoresTheSlidersVolume) {
  MakeDevices();
  Load();
  Slide(30);
  // Choosing a microphone stores the pane's whole record. The slider must have put 30 into that
  // record too, or this step would write the old volume back.
  Choose(*pane->micPopBtn, 1);
  EXPECT_EQ(Stored()->nPlayVolume, 30);
  EXPECT_EQ(XPath("//Audio/PlayerVolume"), "30");
  EXPECT_EQ(Stored()->nCapDevIndex, 1);
}

TEST_F(PreferenceAudio, TheSliderFollowsTheSystemVolumeAfterTheLastNoticeOfABurst) {
  MakeDevices();
  Load();
  NSSoundVolume::startVolumeListeners();
  ASSERT_EQ(Pactl("set-sink-volume " + Sink() + " 25%"), 0);
  // The watcher's notice reaches the main loop in real time; the slider waits 0.15 s of
  // the test clock after it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool noticed = false;
  // The block refers to a local variable, so the observer is removed again at the end of the test.
  const Id token = NSNotificationCenter::defaultCenter().addObserverForName(
      NSSoundVolume::kAudioOutputVolumeChange, nullptr, nullptr, [&](const NSNotification&) { noticed = true; });
  // The watcher works in real time, so the wait uses the steady clock with a limit of ten seconds.
  // Running the loop delivers the notice without moving the test clock, which is why the slider
  // still shows 50 afterwards.
  while (!noticed && std::chrono::steady_clock::now() < deadline) {
    usleep(20 * 1000);
    NSRunLoop::runUntilIdle();
  }
  ASSERT_TRUE(noticed);
  // From here on the real watcher is silent, so the burst below holds just the two notices posted
  // by hand.
  NSSoundVolume::stopVolumeListeners();
  EXPECT_EQ(pane->volumeSlider->intValue(), 50);
  // One millisecond before the delay is over nothing has moved, and the next one brings the 25.
  NSRunLoop::advance(PreferenceAudioViewController::kFollowDelayMs - 1);
  EXPECT_EQ(pane->volumeSlider->intValue(), 50);
  NSRunLoop::advance(1);
  EXPECT_EQ(pane->volumeSlider->intValue(), 25);
  // A burst: only the last notice moves it, 0.15 s after that one.
  ASSERT_EQ(Pactl("set-sink-volume " + Sink() + " 60%"), 0);
  NSNotificationCenter::defaultCenter().postNotification(NSSoundVolume::kAudioOutputVolumeChange);
  // The second notice comes 100 ms after the first. At 200 ms the first is older than the delay
  // but the second is not, so 25 still stands. At 250 ms the second has waited its 150 ms and the
  // slider takes 60.
  NSRunLoop::advance(100);
  NSNotificationCenter::defaultCenter().postNotification(NSSoundVolume::kAudioOutputVolumeChange);
  NSRunLoop::advance(100);
  EXPECT_EQ(pane->volumeSlider->intValue(), 25);
  NSRunLoop::advance(50);
  EXPECT_EQ(pane->volumeSlider->intValue(), 60);
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(PreferenceAudio, WithoutAnAudioDeviceTheListsAreEmptyAndTheStoredVolumeStays) {
  StoreVolume(65);
  Load();
  EXPECT_EQ(pane->micPopBtn->menu()->numberOfItems(), 0);
  EXPECT_EQ(pane->speakerPopBtn->menu()->numberOfItems(), 0);
  EXPECT_EQ(pane->volumeSlider->intValue(), 65) << "the stored volume is shown";
  EXPECT_EQ(Stored()->nPlayVolume, 65);
  // With no device the slider's action has nothing to work on: neither the stored 65 nor the sink
  // changes.
  Slide(10);
  EXPECT_EQ(Stored()->nPlayVolume, 65);
  EXPECT_EQ(pulse.Percent("sink"), 50);
  EXPECT_FALSE(pulse.Muted("sink"));
}

TEST_F(PreferenceAudio, TheCheckBoxesAreHiddenAndTitledInTheLanguage) {
  Load();
  for (const auto& box : {pane->ANSBtn, pane->AGCBtn, pane->VADBtn}) EXPECT_TRUE(box->isHidden());
  EXPECT_FALSE(pane->audioResetBtn->title().empty());
  // The title has to be a real text and not the key it is looked up by.
  EXPECT_NE(pane->audioResetBtn->title(), "localSystemSetWnd_btn_AudioReset");
}

// The pane's picture, headless and live on an Xvfb of the test's own: the two labelled
// pop-ups showing the devices in use, the slider and the reset button; the hidden check
// boxes leave their places white.
class PreferenceAudioPicture : public PreferenceAudio {
 protected:
  void SetUp() override {
    // The base fixture comes first, then real text drawing replaces the fixed metrics, since the
    // picture needs letters on the labels.
    PreferenceAudio::SetUp();
    TextSystem::usePango();
  }
  void TearDown() override {
    // The window shows the pane's view, so it is closed and dropped before the base fixture lets
    // go of the pane.
    if (window) window->close();
    window.reset();
    PreferenceAudio::TearDown();
    TextSystem::useFixedMetrics();
  }
  // A view's box in the window's picture (rows from the top).
  gallerycapture::Box BoxOf(const NSView& view) {
    // View coordinates count upwards from the bottom and the picture's rows downwards from the
    // top. A view whose upper edge is at kHeight therefore starts at row 0.
    const NSRect r = view.convertRectToView(view.bounds(), nullptr);
    return {int(r.minX()), int(PreferenceAudioViewController::kHeight - r.maxY()), int(r.size.width),
            int(r.size.height)};
  }

  std::shared_ptr<NSWindow> window;
};

TEST_F(PreferenceAudioPicture, ShowsTheListsTheSliderAndResetButNotTheHiddenBoxes) {
  MakeDevices();
  kit.Audio()->SetDevicesInUse(1, 0);
  Load();
  // The window is exactly as large as the pane and has no frame, so a view's place in the window
  // is also its place in the picture.
  window = NSWindow::make(
      NSMakeRect(0, 0, PreferenceAudioViewController::kWidth, PreferenceAudioViewController::kHeight),
      NSWindowStyleMaskBorderless);
  window->setContentView(pane->view());
  window->displayIfNeeded();
  const std::string path = home.path() + "/pane.png";
  ASSERT_TRUE(Renderer::writePNG(*window, path));
  testsupport::PngPicture png(path);
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(pane->micPopBtn->title(), "USB Headset");
  EXPECT_EQ(pane->speakerPopBtn->title(), "Built-in Speaker");
  for (const auto& label : {pane->speakerLabel, pane->micLabel})
    EXPECT_GT(gallerycapture::CountOtherThan(png, BoxOf(*label), 0xFFFFFF), 20) << label->stringValue();
  for (const std::shared_ptr<NSView>& control :
       std::initializer_list<std::shared_ptr<NSView>>{pane->speakerPopBtn, pane->micPopBtn, pane->volumeSlider,
                                                      pane->audioResetBtn})
    EXPECT_GT(gallerycapture::CountOtherThan(png, BoxOf(*control), 0xFFFFFF), 50);
  // A hidden box must leave no trace at all, so the limit is exactly zero, while the visible
  // controls only need enough pixels that are not white.
  for (const auto& box : {pane->ANSBtn, pane->AGCBtn, pane->VADBtn})
    EXPECT_EQ(gallerycapture::CountOtherThan(png, BoxOf(*box), 0xFFFFFF), 0) << box->title();

  // The same window is shown on a live display and compared with the headless picture. A
  // difference of up to 2 in a colour channel is accepted.
  EXPECT_LE(gallerycapture::WorstOwnWindowDistance("1280x768x24", window, png, home.path()), 2)
      << "worst channel distance";
}

}  // namespace
