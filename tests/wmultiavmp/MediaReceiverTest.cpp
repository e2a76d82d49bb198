/*
 * Drives a media receiver directly against fake audio and video engines and a recording client,
 * and checks what comes out on both sides. Samples handed to the receiver are unpacked again in
 * the form the render device got them, while window sizes, pauses and render events are followed
 * to the client or the session state. Chosen tick values and shifted request times replace real
 * waiting. Where a test needs engines it creates them before the receiver, so the receiver stops
 * while the global interface is still alive.
 */
#include "Sonvix/wmultiavmp/mediareceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "base/WClock.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/TestFramework.h"
#include "tests/wmultiavmp/AvmpLogLines.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using wmultiavmp::CMediaReceiver;

// A receive client that records the window sizes it is given and whether it was destroyed.
class RecordingClientR : public IAVQosClientR {
 public:
  HRESULT SetCallback(IAVQosMsgCallback*, IAVQosSampleCallback*) override { return S_OK; }
  HRESULT WriteDataUnit(const uint8_t*, uint32_t) override { return S_OK; }
  HRESULT WriteQosData(const uint8_t*, uint32_t) override { return S_OK; }
  HRESULT GetQosState(QosState*) override { return S_OK; }
  HRESULT GetMediaInfo(int*, int*, void*, int*) override { return S_OK; }
  // Keeps each size as text such as "640x360", so a test can compare a whole sequence of calls
  // with a list of strings.
  HRESULT SetVideoWndSize(uint16_t width, uint16_t height) override {
    sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    return S_OK;
  }
  uint32_t GetStmId() override { return 0; }
  void SetStmId(uint32_t) override {}
  void SetNackParam(bool) override {}
  void ProcessReverseTimestamp(uint16_t, uint16_t, const char*, uint8_t) override {}
  void OnReverseForceEncodeVideoKeyframe() override { ++keyframeRequests; }
  void SetMediaId(const std::string&) override {}
  void GetRecvStatistic(int*, int*, int*, int*, int*) override {}
  void SetMaxRecvFrameRate(uint32_t) override {}
  void SetRecvPaused(bool) override {}
  virtual ~RecordingClientR() = default;

  std::vector<std::string> sizes;
  int keyframeRequests = 0;
};

// Lends the receiver its own client member and counts the calls to the create and destroy hooks,
// so a test can follow the client's life from outside.
class TestReceiver : public CMediaReceiver {
 public:
  explicit TestReceiver(uint8_t mediaType) : CMediaReceiver(1) { SetStreamKey("2002", mediaType, "4", 31); }
  // Stopping has to happen here rather than in the base destructor: by then client is gone and a
  // virtual call no longer reaches the DestroyQosClient below.
  ~TestReceiver() override { StopAndUnregister(); }
  RecordingClientR client;
  std::atomic<int> created{0}, destroyed{0};

 protected:
  IAVQosClientR* CreateQosClient() override {
    ++created;
    return &client;
  }
  // The pointer passed in refers to the member handed out by CreateQosClient, so it must not be
  // deleted; the call is just counted.
  void DestroyQosClient(IAVQosClientR*) override { ++destroyed; }
};

// A global interface over fake engines.
struct Engines {
  // The result is stored for the test to check, because the ASSERT macros return from their
  // function and cannot be used in a constructor.
  Engines() {
    result = global.Initialize(testsupport::Framework(), static_cast<IAudioDevice*>(&audio), video.Unknown(),
                               vnc.Unknown(), testsupport::ClientManager(), nullptr);
  }
  // The body runs before the members are destroyed, so global lets go while the fake engines it
  // was given still exist.
  ~Engines() { global.Release(); }
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video{testsupport::FakeRenderManager::kVideo};
  testsupport::FakeRenderManager vnc{testsupport::FakeRenderManager::kVnc};
  wmultiavmp::CGlobalInterface global;
  HRESULT result;
};

TEST(MediaReceiver, CompactAudioHeaderReachesTheDeviceInFullFormAndIsPutBack) {
  Engines engines;
  ASSERT_EQ(engines.result, S_OK);
  TestReceiver receiver(1);
  receiver.SetGlobalInterface(&engines.global);
  receiver.SetRenderId(7);
  // Mode 5, 20 ms, timestamp 0x0ABCDEF1 (27 bits kept), then the payload.
  Bytes sample = {5, 20, 0xF1, 0xDE, 0xBC, 0x0A, 0x42, 0x43};
  const Bytes original = sample;
  // The compact header takes 1 + 1 + 4 = 6 bytes and the full one six as well, so the written size
  // equals the original. The sample goes in through a non-const pointer, hence the comparison with
  // the copy afterwards.
  EXPECT_EQ(receiver.HandleAudioSample(sample.data(), uint32_t(sample.size())), 0);
  EXPECT_EQ(sample, original) << "the caller's buffer is unchanged";
  const auto written = engines.audio.WrittenTo(7);
  ASSERT_EQ(written.size(), 1u);
  const Bytes& full = written[0];
  ASSERT_EQ(full.size(), original.size());
  uint64_t word = 0;
  // Reads the header as one little-endian number: the loop starts at index 5, so full[0] ends up
  // in the lowest eight bits.
  for (int i = 5; i >= 0; --i) word = (word << 8) | full[i];
  EXPECT_EQ(word & 0x0F, 2u) << "codec 2";
  EXPECT_EQ((word >> 6) & 1, 1u);
  // The timestamp fills bits 16 to 42. Masking 0x0ABCDEF1 to 27 bits drops bit 27 and leaves
  // 0x2BCDEF1.
  EXPECT_EQ((word >> 16) & 0x7FFFFFF, 0x0ABCDEF1u & 0x7FFFFFF);
  EXPECT_EQ((word >> 43) & 3, 1u) << "duration code of 20 ms";
  EXPECT_EQ(Bytes(full.begin() + 6, full.end()), (Bytes{0x42, 0x43}));
  // Too short: refused, nothing written.
  Bytes shortSample(6, 1);
  // Six bytes make a header with no payload behind it. The device's count staying at 1 shows the
  // refusal came before the write.
  EXPECT_EQ(receiver.HandleAudioSample(shortSample.data(), 6), 1);
  EXPECT_EQ(engines.audio.WrittenTo(7).size(), 1u);
}

TEST(MediaReceiver, SevenByteVideoHeaderGrowsToEightWithBitFiveClear) {
  Engines engines;
  TestReceiver receiver(2);
  receiver.SetGlobalInterface(&engines.global);
  receiver.SetRenderId(3);
  engines.video.AddTarget(3, 300);
  // Width and height take one byte each, and the timestamp follows with its low byte first, so 04
  // 03 02 01 reads as 0x01020304. The last two bytes are payload.
  const Bytes sample = {0x13, 160, 90, 0x04, 0x03, 0x02, 0x01, 0xAA, 0xBB};
  EXPECT_EQ(receiver.HandleVideoSample(sample.data(), uint32_t(sample.size())), S_OK);
  const auto written = engines.video.WrittenTo(3);
  ASSERT_EQ(written.size(), 1u);
  ASSERT_EQ(written[0].size(), sample.size() + 1);
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | written[0][i];
  EXPECT_EQ(word & 0x1F, 0x13u);
  EXPECT_EQ((word >> 5) & 1, 0u);
  // Both sizes widen from 8 to 12 bits, which accounts for the extra byte: 8 + 12 + 12 + 32 bits
  // are 64, against 8 + 8 + 8 + 32 = 56 before.
  EXPECT_EQ((word >> 8) & 0xFFF, 160u);
  EXPECT_EQ((word >> 20) & 0xFFF, 90u);
  EXPECT_EQ(word >> 32, 0x01020304u);
  EXPECT_EQ(Bytes(written[0].begin() + 8, written[0].end()), (Bytes{0xAA, 0xBB}));
  // A header alone, without payload, fails just as in the audio case.
  EXPECT_EQ(receiver.HandleVideoSample(sample.data(), 7), E_FAIL);
}

TEST(MediaReceiver, WindowSizesWithinLimitsGoToTheSenderAndRepeatAfterFiveSeconds) {
  Engines engines;
  TestReceiver receiver(2);
  receiver.SetGlobalInterface(&engines.global);
  receiver.SetRenderId(3);
  engines.video.AddTarget(3, 300);
  receiver.OnLoginResult(true);  // the client, then a first check
  ASSERT_EQ(receiver.created.load(), 1);
  struct Case {
    uint32_t width, height;
    const char* sent;  // null: nothing sent
  };
  // The first row comes out one smaller in both dimensions. A width of 59 or a height of 7681
  // suppresses the report altogether, even though the other dimension is fine.
  const Case cases[] = {{4096, 2160, "4095x2159"}, {59, 100, nullptr}, {100, 7681, nullptr}, {640, 360, "640x360"}};
  uint32_t now = 100000;
  for (const Case& c : cases) {
    // The rectangle starts at 10,20 rather than 0,0, so the expected size appears only if the
    // receiver subtracts the corners: 650 - 10 = 640.
    engines.video.SetWndRect(3, 10, 20, 10 + c.width, 20 + c.height);
    receiver.client.sizes.clear();
    receiver.CheckWndSize(now);
    // Steps of 600 ms stay above the 500 ms minimum between checks; with a smaller step the next
    // case would be skipped and its size never looked at.
    now += 600;
    if (c.sent == nullptr) {
      EXPECT_TRUE(receiver.client.sizes.empty()) << c.width << "x" << c.height;
    } else {
      EXPECT_EQ(receiver.client.sizes, std::vector<std::string>{c.sent});
    }
  }
  // The same 640 x 360: again once 5,000 ms passed since it was sent, never earlier.
  const uint32_t sentAt = now - 600;
  receiver.client.sizes.clear();
  // Seven checks run from 600 to 4,200 ms after the send. The one at 4,999 ms comes 799 ms after
  // the last of them, so it does look, and is still 1 ms short of a repeat.
  for (uint32_t t = sentAt + 600; t <= sentAt + 4200; t += 600) receiver.CheckWndSize(t);
  receiver.CheckWndSize(sentAt + 4999);
  EXPECT_TRUE(receiver.client.sizes.empty());
  // This is 501 ms after the previous check and past 5,000 ms since the send, so both conditions
  // hold.
  receiver.CheckWndSize(sentAt + 5500);
  EXPECT_EQ(receiver.client.sizes, std::vector<std::string>{"640x360"});
  // Checks closer than 500 ms apart do not look.
  engines.video.SetWndRect(3, 0, 0, 800, 600);
  receiver.client.sizes.clear();
  // Only 100 ms have passed since the last check, so even the new 800 x 600 goes unnoticed.
  receiver.CheckWndSize(sentAt + 5600);
  EXPECT_TRUE(receiver.client.sizes.empty());
}

TEST(MediaReceiver, ConnectTimeOutIsLoggedAfterThirtySecondsThenEverySecond) {
  avmptest::AvmpLogLines log;
  TestReceiver receiver(2);
  receiver.StartConnectCheck();
  const uint32_t now = WBASELIB::WGetTickCount();
  // The check reads the running clock, so the request time is moved back instead. 29,000 ms leaves
  // a second of room for a slow run before the 30 second limit.
  receiver.SetRequestTime(now - 29000);
  receiver.OnOneSecondRecvConnectCheck();
  EXPECT_FALSE(log.Contains("OnOneSecondRecvConnectCheck timeout"));
  EXPECT_FALSE(receiver.NeedReconnect());
  receiver.SetRequestTime(now - 30500);
  // Two calls in a row give two lines, so the method does not limit itself; the one-second rhythm
  // has to come from whoever calls it.
  receiver.OnOneSecondRecvConnectCheck();
  receiver.OnOneSecondRecvConnectCheck();
  int timeouts = 0;
  for (const std::string& line : log.Get()) timeouts += line.find("OnOneSecondRecvConnectCheck timeout") != std::string::npos;
  EXPECT_EQ(timeouts, 2);
  EXPECT_TRUE(receiver.NeedReconnect());
  // Without an active check nothing is logged.
  receiver.ResetConnectCheck();
  receiver.OnOneSecondRecvConnectCheck();
  // The log keeps its earlier lines and is counted again from zero, so 2 means that the last check
  // added nothing.
  timeouts = 0;
  for (const std::string& line : log.Get()) timeouts += line.find("OnOneSecondRecvConnectCheck timeout") != std::string::npos;
  EXPECT_EQ(timeouts, 2);
}

TEST(MediaReceiver, StopWithoutAGlobalInterfaceStillDestroysTheClient) {
  avmptest::AvmpLogLines log;
  TestReceiver receiver(2);
  receiver.OnLoginResult(true);
  ASSERT_EQ(receiver.ReceiveClient(), &receiver.client);
  receiver.StartConnectCheck();
  // The missing global interface is logged as fatal, yet Stop carries on: the client is still
  // destroyed and the connect check ended.
  receiver.Stop();
  EXPECT_TRUE(log.Contains("FATAL Error: m_pGlobalInterface is NULL"));
  EXPECT_EQ(receiver.destroyed.load(), 1);
  EXPECT_EQ(receiver.ReceiveClient(), nullptr);
  EXPECT_FALSE(receiver.ConnectCheckActive());
}

TEST(MediaReceiver, RenderEventsAndPausesReachTheClientAndTheSession) {
  Engines engines;
  TestReceiver receiver(2);
  receiver.SetGlobalInterface(&engines.global);
  receiver.SetRenderId(3);
  engines.video.AddTarget(3, 300);
  receiver.OnLoginResult(true);
  // Login has registered the receiver with render target 3 as its data sink, which is the route
  // render events and key frame requests take back.
  EXPECT_EQ(engines.video.Target(3).commonSink, static_cast<ICommonDataSink*>(&receiver));
  receiver.OnReverseKeyframeRequest();
  EXPECT_EQ(receiver.client.keyframeRequests, 1);
  // Every pause call of a video stream asks the sender for a key frame.
  receiver.SetRecvPause(true);
  receiver.SetRecvPause(true);
  // One request came from the reverse call and two from the pauses, the second of which changed no
  // state.
  EXPECT_EQ(receiver.client.keyframeRequests, 3);
  receiver.StartConnectCheck();
  receiver.OnLoginResult(true);
  EXPECT_FALSE(receiver.NeedReconnect());
  EXPECT_EQ(receiver.OnRenderEvent(2, 0), 0);
  EXPECT_TRUE(receiver.NeedReconnect());
  // Stop has to clear both pointers in the render target, or it would keep pointing at a receiver
  // that is about to be destroyed.
  receiver.Stop();
  EXPECT_EQ(engines.video.Target(3).commonSink, nullptr);
  EXPECT_EQ(engines.video.Target(3).reversed, nullptr);
}

}  // namespace
