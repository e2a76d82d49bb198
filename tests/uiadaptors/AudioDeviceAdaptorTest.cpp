// The audio device adaptor over the fake kit's audio device: what crosses to the device,
// what answers after room exit, device names and the warnings' notify.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/support/FakeRoomDevices.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/conversions/EngineText.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

using testsupport::ComponentTrace;
using testsupport::FakeAudioDevice;

// Drives an AudioDeviceAdaptor over a fake device and compares the calls the device records, the
// answers that come back and the state left after the room-exit notification. The fixture owns
// both the device and the trace it writes to; a test builds its adaptor on the device and reads
// the trace afterwards. Engine calls go the other way, from the device's stored callback through
// the adaptor's notify to a delegate. Where such a call has held the delegate, the main loop must
// run before a released delegate is really gone.
class AudioDeviceAdaptorTest : public ::testing::Test {
 protected:
  void SetUp() override { device.SetTrace(&trace); }
  // The trace is declared after the device and so is destroyed before it; unhooking it here leaves
  // the device no pointer to a dead trace.
  void TearDown() override { device.SetTrace(nullptr); }
  FakeAudioDevice device{2, 1};
  ComponentTrace trace;
};

// Every forward, with a non-zero answer from the device where it has one.
const std::vector<std::pair<const char*, std::function<int64_t(AudioDeviceAdaptor&)>>>& Forwards() {
  // Built once, on the first call, and used by both loops of the test below. Each lambda returns
  // int64_t so that counts, status codes and the result of addSource fit one table.
  static const std::vector<std::pair<const char*, std::function<int64_t(AudioDeviceAdaptor&)>>> forwards = {
      {"getCapDevicesCount", [](AudioDeviceAdaptor& a) { return a.getCapDevicesCount(); }},
      {"getPlayDevicesCount", [](AudioDeviceAdaptor& a) { return a.getPlayDevicesCount(); }},
      {"getCapDeviceInfo", [](AudioDeviceAdaptor& a) { return a.getCapDeviceInfo(9, nullptr, 0); }},
      {"getEncoderCount", [](AudioDeviceAdaptor& a) { return a.getEncoderCount(); }},
      {"startCapture", [](AudioDeviceAdaptor& a) { return a.startCapture(1); }},
      {"startPlay", [](AudioDeviceAdaptor& a) { return a.startPlay(0); }},
      {"howldetectEnbale", [](AudioDeviceAdaptor& a) { return a.howldetectEnbale(1); }},
      {"addSource", [](AudioDeviceAdaptor& a) { return int64_t(a.addSource()); }},
      {"setCapVolume", [](AudioDeviceAdaptor& a) { return a.setCapVolume(40); }},
      {"setCapMute", [](AudioDeviceAdaptor& a) { return a.setCapMute(true); }},
      {"getCapEnergy", [](AudioDeviceAdaptor& a) { int32_t e, x, n; return a.getCapEnergy(&e, &x, &n); }},
      {"stopAudioDevice", [](AudioDeviceAdaptor& a) { return a.stopAudioDevice(); }},
      {"audioDeviceChanged", [](AudioDeviceAdaptor& a) { return a.audioDeviceChanged(); }},
  };
  return forwards;
}

TEST_F(AudioDeviceAdaptorTest, EveryForwardAnswersZeroAndCallsNothingWithoutADevice) {
  AudioDeviceAdaptor none(nullptr);
  for (const auto& [name, call] : Forwards()) EXPECT_EQ(call(none), 0) << name;
  // The 5 shows that the device's answer is passed through while the room lasts, so the 0 expected
  // later comes from the adaptor and not from the device.
  device.SetResult("NotifyAudioDeviceChange", 5);
  AudioDeviceAdaptor gone(&device);
  EXPECT_EQ(gone.getCapDevicesCount(), 2);
  EXPECT_EQ(gone.audioDeviceChanged(), 5);
  trace.Clear();
  // The zeros are expected straight after the post, with no turn of the main loop between, so the
  // adaptor must have let go of the device by the time postNotification returns.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  // The device is still alive, but the room is left.
  for (const auto& [name, call] : Forwards()) EXPECT_EQ(call(gone), 0) << name;
  EXPECT_TRUE(trace.Calls().empty());
}

TEST_F(AudioDeviceAdaptorTest, StartCaptureStopsFirstAndStartPlayDoesNot) {
  AudioDeviceAdaptor adaptor(&device);
  // Only StartCapture is given the answer 7, so getting 7 back shows that the start's result is
  // returned and not that of the stop before it.
  device.SetResult("StartCapture", 7);
  EXPECT_EQ(adaptor.startCapture(1), 7);
  EXPECT_EQ(adaptor.startCapture(1), 7) << "the index in use starts again";
  adaptor.startPlay(0);
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{"AudioDevice.StopCapture()", "AudioDevice.StartCapture(1)",
                                                     "AudioDevice.StopCapture()", "AudioDevice.StartCapture(1)",
                                                     "AudioDevice.StartPlay(0)"}));
}

TEST_F(AudioDeviceAdaptorTest, HowlingDetectionWritesOneForAnyNonZeroValue) {
  AudioDeviceAdaptor adaptor(&device);
  // The value 1 << 40 has its low 32 bits all zero, so narrowing it to 32 bits before the test for
  // zero would write 0 instead of 1.
  const struct {
    int64_t value;
    const char* call;
  } cases[] = {{0, "AudioDevice.SetParam(4130,0,4)"},
               {1, "AudioDevice.SetParam(4130,1,4)"},
               {7, "AudioDevice.SetParam(4130,1,4)"},
               {-1, "AudioDevice.SetParam(4130,1,4)"},
               {int64_t(1) << 40, "AudioDevice.SetParam(4130,1,4)"}};
  for (const auto& c : cases) {
    trace.Clear();
    adaptor.howldetectEnbale(c.value);
    EXPECT_EQ(trace.Calls(), std::vector<std::string>{c.call}) << c.value;
  }
}

TEST_F(AudioDeviceAdaptorTest, DeviceNamesAreWholeCharactersWithin256Bytes) {
  const std::wstring longAccented(300, L'\u00e9');  // 2 bytes each
  const std::wstring longHan(100, L'\u4e2d');       // 3 bytes each
  device.SetMicrophones({L"USB \u4e2d\u6587 Mic", longAccented, longHan + L"\U0001F3A4"});
  AudioDeviceAdaptor adaptor(&device);
  // The lengths follow from at most 255 bytes of text: 127 two-byte characters take 254 and one
  // more would reach 256, while 85 three-byte characters take exactly 255. A character that does
  // not fit is left out whole, so the name stays valid UTF-8.
  const struct {
    int32_t index;
    std::string name;
    bool failed;
  } cases[] = {
      {0, "USB \xe4\xb8\xad\xe6\x96\x87 Mic", false},
      {1, [] { std::string s; for (int i = 0; i < 127; ++i) s += "\xc3\xa9"; return s; }(), false},
      {2, [] { std::string s; for (int i = 0; i < 85; ++i) s += "\xe4\xb8\xad"; return s; }(), false},
      {5, "", true},
  };
  for (const auto& c : cases) {
    auto name = NSMutableString::make();
    // The old text must go in every case: it is replaced on success and emptied on failure, as for
    // index 5, which lies past the three names.
    name->setString("stale");
    const int32_t result = adaptor.getCapDeviceInfo(c.index, name.get(), 0);
    EXPECT_EQ(result != 0, c.failed) << c.index;
    EXPECT_EQ(name->utf8(), c.name) << c.index;
  }
}

TEST(EngineText, RenderTextsAreCutAt255CharactersAndTerminated) {
  // A text of 300 characters is cut to 255 and one of 255 passes uncut. The last case is one
  // character of three UTF-8 bytes, so the limit counts characters and not bytes.
  const struct {
    std::string text;
    size_t chars;
  } cases[] = {{std::string(300, 'a'), 255}, {std::string(255, 'b'), 255}, {"", 0}, {"\xe4\xb8\xad", 1}};
  for (const auto& c : cases) {
    const std::vector<wchar_t> buffer = EngineTextBuffer(c.text);
    ASSERT_EQ(buffer.size(), kEngineTextChars);
    EXPECT_EQ(std::wcslen(buffer.data()), c.chars);
  }
}

// Keeps the last values it was called with, and answers 42 so that a test can tell the delegate's
// answer from the 0 given without one.
class RecordingDelegate final : public AudioDeviceDelegate {
 public:
  void handleHowlChanged(int32_t level) override { howl = level; }
  int32_t handleDelayDetectCallBack(uint64_t s, int32_t d) override {
    state = s;
    delay = d;
    return 42;
  }
  int32_t howl = -1;
  uint64_t state = 0;
  int32_t delay = 0;
};

TEST_F(AudioDeviceAdaptorTest, TheNotifyAnswersZeroOnceTheDelegateIsGone) {
  AudioDeviceAdaptor adaptor(&device);
  auto delegate = std::make_shared<RecordingDelegate>();
  adaptor.configAudioDeviceNotify(delegate);
  // Configuring also registers the notify with the device, so the object the device calls is the
  // one notify() returns.
  ASSERT_EQ(device.Callback(), adaptor.notify());
  EXPECT_EQ(adaptor.notify()->DelayDetect(0xFFFFFFFFu, 120), 42);
  EXPECT_EQ(delegate->state, 0xFFFFFFFFull) << "widened, not sign-extended";
  device.Callback()->OnHowlChanged(3);
  EXPECT_EQ(delegate->howl, 3);
  // The notify does not keep the delegate alive between calls, so this drops the last lasting
  // reference. The holds taken by the two calls above go when the loop below runs.
  delegate.reset();
  // The engine calls' holds are let go on the main queue.
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(adaptor.notify()->DelayDetect(1, 5), 0);
  device.Callback()->OnHowlChanged(4);  // nothing to call
}

// The engine's thread holds the delegate for its call; the window let go of it meanwhile.
// The last reference goes on the main thread, where the window is destroyed.
TEST_F(AudioDeviceAdaptorTest, ADelegateReleasedDuringAnEngineCallIsDestroyedOnTheMainThread) {
  // Stays inside handleHowlChanged until released is set, which gives the test a known moment at
  // which the engine's thread holds the delegate. The destructor writes its thread to a variable
  // of the test, which outlives the object.
  class BlockingDelegate final : public AudioDeviceDelegate {
   public:
    explicit BlockingDelegate(std::thread::id* destroyedOn) : m_destroyedOn(destroyedOn) {}
    ~BlockingDelegate() { *m_destroyedOn = std::this_thread::get_id(); }
    void handleHowlChanged(int32_t) override {
      std::unique_lock<std::mutex> hold(lock);
      inCall = true;
      changed.notify_all();
      // Waiting frees the lock, so the main thread can take it to see inCall and later to set
      // released.
      changed.wait(hold, [this] { return released; });
    }
    int32_t handleDelayDetectCallBack(uint64_t, int32_t) override { return 0; }
    std::mutex lock;
    std::condition_variable changed;
    bool inCall = false, released = false;

   private:
    std::thread::id* m_destroyedOn;
  };
  AudioDeviceAdaptor adaptor(&device);
  std::thread::id destroyedOn;
  auto delegate = std::make_shared<BlockingDelegate>(&destroyedOn);
  // Used after the shared reference is dropped. It stays valid because the engine's call holds the
  // object at least until released is set and the lock is free.
  BlockingDelegate* raw = delegate.get();
  adaptor.configAudioDeviceNotify(delegate);
  platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
  std::thread engine([this] { device.Callback()->OnHowlChanged(90); });
  {
    std::unique_lock<std::mutex> hold(raw->lock);
    // Without this wait the reset below could destroy the delegate before the engine's call had
    // taken hold of it, and raw would dangle.
    raw->changed.wait(hold, [raw] { return raw->inCall; });
  }
  delegate.reset();
  {
    std::lock_guard<std::mutex> hold(raw->lock);
    raw->released = true;
    raw->changed.notify_all();  // under the lock: the engine's thread may destroy it once free
  }
  engine.join();
  // A default-constructed id stands for no thread, so finding it after the join proves that the
  // destructor has not run yet.
  EXPECT_EQ(destroyedOn, std::thread::id()) << "destroyed on the engine's thread";
  EXPECT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return destroyedOn != std::thread::id(); }, 5000));
  EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST_F(AudioDeviceAdaptorTest, NotifiesLiveUntilRoomExitAndAreFreedThen) {
  const size_t before = AudioDeviceNotify::liveCount();
  {
    AudioDeviceAdaptor adaptor(&device);
    auto delegate = std::make_shared<RecordingDelegate>();
    adaptor.configAudioDeviceNotify(delegate);
    // A second configuration makes a second notify and keeps the first, even for the same
    // delegate, hence the before + 2 below.
    adaptor.configAudioDeviceNotify(delegate);
  }
  // The adaptor is gone but the device may still call its notifies.
  EXPECT_EQ(AudioDeviceNotify::liveCount(), before + 2);
  // The delegate went with the block above, so this call reaches a live notify that has nothing
  // behind it.
  device.Callback()->OnHowlChanged(1);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  // Zero and not before: the exit is expected to free every live notify, including those left by
  // earlier adaptors.
  EXPECT_EQ(AudioDeviceNotify::liveCount(), 0u);
}

TEST_F(AudioDeviceAdaptorTest, InputTypeIsZeroExtendedAndThePlayFormatCopiedWhole) {
  AudioDeviceAdaptor adaptor(&device);
  // With all 64 bits set first, a write of the low 32 alone would leave the upper half set and
  // fail the check.
  uint64_t type = 0xFFFFFFFFFFFFFFFFull;
  adaptor.getCapInputType(&type);
  EXPECT_EQ(type >> 32, 0u);
  WaveFormatExObj format;
  adaptor.getPlayDataFormat(&format);
  // The expected format is read from the device directly, so the comparison holds whatever values
  // the fake gives.
  WAVEFORMATEX expected{};
  device.GetPlayDataFormat(&expected);
  EXPECT_EQ(format.nSamplesPerSec, expected.nSamplesPerSec);
  EXPECT_EQ(format.nChannels, expected.nChannels);
  EXPECT_EQ(format.nBlockAlign, expected.nBlockAlign);
  EXPECT_EQ(format.wBitsPerSample, expected.wBitsPerSample);
  EXPECT_EQ(format.nAvgBytesPerSec, expected.nAvgBytesPerSec);
}

}  // namespace
