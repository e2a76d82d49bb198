#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/MediaStreamManagers.h"
#include "platform/clock.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace {

using wmultiavmp::CGlobalInterface;
using wmultiavmp::CAVPlaySyncTime;

// An object that answers no interface but IUnknown's own queries (none here).
class Unanswering final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
};

TEST(GlobalInterface, ReceiversOfOneUserShareAClockAndOfTwoUsersHaveTwo) {
  CGlobalInterface global;
  CAVPlaySyncTime* audioOfA = global.GetPlaySyncTime("1001");
  CAVPlaySyncTime* videoOfA = global.GetPlaySyncTime("1001");
  CAVPlaySyncTime* videoOfB = global.GetPlaySyncTime("1002");
  EXPECT_EQ(audioOfA, videoOfA);
  EXPECT_NE(audioOfA, videoOfB);
  EXPECT_EQ(global.GetPlaySyncTimeCount(), 2u);
  global.Release();
  EXPECT_EQ(global.GetPlaySyncTimeCount(), 0u);
}

TEST(GlobalInterface, AVncRenderManagerWithoutItsInnerInterfaceStillInitialises) {
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video(testsupport::FakeRenderManager::kVideo);
  testsupport::FakeRenderManager vnc(testsupport::FakeRenderManager::kVnc, /*answersInner=*/false);
  avmptest::FakeJwpConnection connection;
  {
    CGlobalInterface global;
    ASSERT_EQ(global.Initialize(testsupport::Framework(), &audio, video.Unknown(), vnc.Unknown(), testsupport::ClientManager(),
                                &connection),
              S_OK);
    EXPECT_NE(global.GetVncRenderManager(), nullptr);
    EXPECT_EQ(global.GetVncInnerRenderManager(), nullptr);
    EXPECT_NE(global.GetAudioDevice(), nullptr);
    EXPECT_EQ(global.GetJwpAv(), static_cast<IJwpAv*>(&connection.av));
    EXPECT_NE(global.GetTimerAllocator(), nullptr);
    EXPECT_NE(global.GetConfigCenter(), nullptr);
    EXPECT_EQ(audio.RefCount(), 1);
    EXPECT_EQ(connection.refs.load(), 1);
  }
  // Every reference taken was given back.
  EXPECT_EQ(audio.RefCount(), 0);
  EXPECT_EQ(video.RefCount(), 0);
  EXPECT_EQ(vnc.RefCount(), 0);
  EXPECT_EQ(connection.refs.load(), 0);

  testsupport::FakeRenderManager vncWithInner(testsupport::FakeRenderManager::kVnc);
  CGlobalInterface global;
  ASSERT_EQ(global.Initialize(testsupport::Framework(), nullptr, nullptr, vncWithInner.Unknown(), testsupport::ClientManager(),
                              nullptr),
            S_OK);
  EXPECT_NE(global.GetVncInnerRenderManager(), nullptr);
  EXPECT_EQ(global.GetJwpAv(), nullptr);
}

TEST(GlobalInterface, FailsWithTheQuerysErrorAtTheFirstMandatoryInterfaceMissing) {
  Unanswering nothing;
  testsupport::FakeAudioDevice audio;
  {
    CGlobalInterface global;
    EXPECT_EQ(global.Initialize(testsupport::Framework(), &audio, nullptr, nullptr, &nothing, nullptr), E_NOINTERFACE);
    EXPECT_EQ(global.GetSessionManager(), nullptr);
    EXPECT_NE(global.GetAudioDevice(), nullptr);  // obtained before, kept until Release
  }
  EXPECT_EQ(audio.RefCount(), 0);
  // A video object given as the audio device fails there, before anything else.
  testsupport::FakeVideoDevice camera;
  CGlobalInterface global;
  EXPECT_EQ(global.Initialize(testsupport::Framework(), &camera, nullptr, nullptr, testsupport::ClientManager(),
                              nullptr),
            E_NOINTERFACE);
  EXPECT_EQ(global.GetSessionManager(), nullptr);
}

TEST(PlaySyncTime, SetSpeedReanchorsTheClockSoItDoesNotJump) {
  platform::FreezeClockForTest();
  CAVPlaySyncTime clock;
  EXPECT_EQ(clock.GetSpeed(), 1.0);
  clock.SetTime(1000);
  platform::AdvanceClockForTest(500 * 1000);
  EXPECT_EQ(clock.GetTime(), 1500u);
  clock.SetSpeed(2.0);
  EXPECT_EQ(clock.GetTime(), 1500u);  // unchanged at the moment of the change
  EXPECT_EQ(clock.GetBaseTime(), 1500u);
  platform::AdvanceClockForTest(100 * 1000);
  EXPECT_EQ(clock.GetTime(), 1700u);
  clock.SetSpeed(2.0);  // the same rate keeps the anchor
  EXPECT_EQ(clock.GetBaseTime(), 1500u);
  clock.Reset();
  EXPECT_EQ(clock.GetSpeed(), 1.0);
  EXPECT_EQ(clock.GetBaseTime(), 0u);
  platform::ResetClockForTest();
}

// A stream as the managers see it: a media session with a loss rate, or none.
class StubStream : public wmultiavmp::CMediaSession {
 public:
  StubStream(const std::string& user, uint8_t type, const std::string& id, int loss, int* stops, int* gone)
      : CMediaSession(0, 0), m_loss(loss), m_stops(stops), m_gone(gone) {
    SetStreamKey(user, type, id, 1);
  }
  ~StubStream() override { ++*m_gone; }
  void Stop() override {
    ++*m_stops;
    CMediaSession::Stop();
  }
  void ReleaseSource() { ++released; }
  bool GetQosState(QosState* state) {
    if (m_loss < 0) return false;
    state->lossRate = uint32_t(m_loss);
    return true;
  }
  int released = 0;

 private:
  int m_loss;
  int* m_stops;
  int* m_gone;
};

TEST(MediaStreamManagers, FindTakeAndRemoveByStreamKey) {
  int stops = 0, gone = 0;
  auto* senders = new wmultiavmp::TMediaSenderManager<StubStream>();
  auto* audio = new StubStream("1", 1, "0", 2, &stops, &gone);
  auto* video = new StubStream("1", 2, "0", 5, &stops, &gone);
  senders->Add(audio);
  senders->Add(video);
  EXPECT_EQ(senders->Find(2, "0"), video);
  EXPECT_EQ(senders->Find(2, "1"), nullptr);
  EXPECT_EQ(senders->Take(1, "0"), audio);
  EXPECT_EQ(senders->Find(1, "0"), nullptr);
  delete audio;
  senders->RemoveAll();  // stops, releases the source, destroys
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(gone, 2);
  EXPECT_TRUE(senders->empty());
  delete senders;

  wmultiavmp::TMediaReceiverManager<StubStream> receivers;
  auto* ofA = new StubStream("100", 2, "0", 0, &stops, &gone);
  auto* ofB = new StubStream("200", 2, "0", 0, &stops, &gone);
  ofB->SetStreamInfo("st-b", "t", "i", "s", false);
  receivers.Add(ofA);
  receivers.Add(ofB);
  EXPECT_EQ(receivers.Find("200", 2, "0"), ofB);
  EXPECT_EQ(receivers.FindByStreamId("st-b"), ofB);
  EXPECT_EQ(receivers.FindByStreamId("st-x"), nullptr);
  // Streams still listed go with the manager.
}

TEST(MediaStreamManagers, LossStatisticOverTheStreamsWithAQosClient) {
  int stops = 0, gone = 0;
  wmultiavmp::TMediaSenderManager<StubStream> senders;
  senders.Add(new StubStream("1", 1, "0", 2, &stops, &gone));
  senders.Add(new StubStream("1", 2, "0", 5, &stops, &gone));
  senders.Add(new StubStream("1", 2, "1", 0, &stops, &gone));
  senders.Add(new StubStream("1", 0, "0", -1, &stops, &gone));  // no QoS client: skipped
  wmultiavmp::TMediaReceiverManager<StubStream> receivers;
  receivers.Add(new StubStream("7", 1, "0", -1, &stops, &gone));
  wmultiavmp::MediaLossStatistic statistic;
  senders.AddSendStatistic(&statistic);
  receivers.AddRecvStatistic(&statistic);
  EXPECT_EQ(statistic.sendMax, 5);
  EXPECT_EQ(statistic.sendMin, 0);
  EXPECT_EQ(statistic.sendAvg, 2);
  EXPECT_EQ(statistic.recvMax, 0);  // no stream counted: as zeroed
  EXPECT_EQ(statistic.recvMin, 0);
  EXPECT_EQ(statistic.recvAvg, 0);
}

}  // namespace
