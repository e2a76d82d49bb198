// The Multi-AV component as the conference data container makes it: through the
// component factory by class id, initialised with a stand-in access connection, the
// fake audio device and the two fake render managers, over the test framework's session
// manager (journaled, so the UDP listens and each session's listen handle are seen).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "Sonvix/avqostransfer/CTlvPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/MultiAVMPScope.h"
#include "tests/support/TestFramework.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace {

using wmultiavmp::CMultiAVMPImpl;

// Discards whatever it is handed. The test that uses it asks only whether a stream holds a sink,
// so no media has to flow.
class CountingSink final : public wmultiavmp::IMediaDataSink {
 public:
  void OnMediaData(uint8_t, uint8_t, const uint8_t*, uint32_t, uint32_t, uint64_t) override {}
};

// The component is handed raw pointers to the peers declared here, so they must outlive it.
// Members are destroyed in reverse order, and scope stands after the peers for that reason, even
// though TearDown already resets it.
class MultiAVMPTest : public ::testing::Test {
 protected:
  void Make(int32_t serverType, int32_t status) {
    connection.serverType = serverType;
    connection.status = status;
    // The factory needs its module and session manager before the scope is built, since the scope
    // creates and initialises the component through it.
    factory.module = &wmultiavmp::MultiAVCreateInstance;
    factory.sessionManager = &journal;
    scope = std::make_unique<testsupport::MultiAVMPScope>(&factory, &connection, &audio, video.Unknown(),
                                                          vnc.Unknown());
    ASSERT_EQ(scope->created, S_OK);
    ASSERT_EQ(scope->initialized, S_OK);
    impl = static_cast<CMultiAVMPImpl*>(scope->component);
  }
  void TearDown() override {
    // The component goes first, while the session executors are still there, and only then are
    // they shut down.
    scope.reset();
    wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
  }
  // Counts whole lines that are equal, not substrings, so "session listen 0" does not match a
  // longer handle ending in 0.
  size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
  }

  testsupport::JournalingSessionManager journal{testsupport::ClientManager()};
  testsupport::StandInConnection connection;
  testsupport::StandInFactory factory{testsupport::Framework(), nullptr};
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video{testsupport::FakeRenderManager::kVideo};
  testsupport::FakeRenderManager vnc{testsupport::FakeRenderManager::kVnc};
  testsupport::FakeAudioEncSource microphone;
  testsupport::FakeAudioEncSource microphones[3];
  std::unique_ptr<testsupport::MultiAVMPScope> scope;
  // Borrowed from scope->component, not a reference of its own; it dangles once scope is reset.
  CMultiAVMPImpl* impl = nullptr;
};

TEST_F(MultiAVMPTest, AddSource) {
  Make(0, 0);
  IMultiAVMP* avmp = scope->component;
  ASSERT_EQ(avmp->AddSource(1, "11", &microphone, 1), S_OK);
  // The baseline is read after the first add, so the test does not depend on how many references
  // one sender takes.
  const int32_t refs = microphone.RefCount();
  EXPECT_EQ(avmp->AddSource(1, "11", &microphone, 1), S_OK);  // known: nothing changes
  EXPECT_EQ(microphone.RefCount(), refs);
  EXPECT_EQ(impl->Senders().size(), 1u);
  // Media type 3 and a null source are both refused. The count of 0 after "11" is removed shows
  // that neither left a sender behind.
  EXPECT_EQ(avmp->AddSource(3, "13", &microphone, 1), E_FAIL);
  EXPECT_EQ(avmp->AddSource(1, "12", nullptr, 1), E_POINTER);
  EXPECT_EQ(avmp->EnableSend(1, "99", 1), E_FAIL);
  EXPECT_EQ(avmp->EnableSend(1, "11", 0), S_OK);
  EXPECT_EQ(avmp->RemoveSource(1, "11"), S_OK);
  // Removing a source that is already gone still succeeds.
  EXPECT_EQ(avmp->RemoveSource(1, "11"), S_OK);
  EXPECT_EQ(impl->Senders().size(), 0u);
  // The microphone is a fixture member, so the count must fall back to 0: removal gives up every
  // reference the component took.
  EXPECT_EQ(microphone.RefCount(), 0);
}

TEST_F(MultiAVMPTest, SendAnswerBeforeTheSourceConnectsItAtOnce) {
  Make(2, 3);
  // There is no sender for "11" yet, so the answer can only be kept as a record under its media
  // type and id.
  impl->OnMediaSendReq_Jwp(1, "11", 1, "TCP:127.0.0.1:1;", "st-11", "token");
  EXPECT_EQ(impl->SendRecordCount(), 1u);
  ASSERT_EQ(scope->component->AddSource(1, "11", &microphone, 1), S_OK);
  wmultiavmp::CMediaSender* sender = impl->Senders().Find(1, "11");
  ASSERT_NE(sender, nullptr);
  // Nothing waits between AddSource and these checks, so the stored stream id and server address
  // must be applied inside the AddSource call.
  EXPECT_EQ(sender->GetStreamId(), "st-11");
  EXPECT_EQ(sender->GetIdentity(), "{app;5005};1001");
  EXPECT_EQ(sender->GetServerAddr(), "TCP:127.0.0.1:1;");
  // A send answer with send 0 drops the record.
  impl->OnMediaSendReq_Jwp(1, "11", 0, "", "st-11", "");
  EXPECT_EQ(impl->SendRecordCount(), 0u);
}

// Both send answers keep or drop the send record whether or not the sender exists; a
// missing sender is logged by name, and a stop answer reaches a present sender.
TEST_F(MultiAVMPTest, SendAnswersKeepTheRecordAndReachOnlyAPresentSender) {
  Make(0, 3);
  avmptest::AvmpLogLines log;
  // The last argument decides: 1 keeps a record, 0 drops it.
  impl->OnSendMediaRsp(1, "31", 5, 6, 1);
  EXPECT_EQ(impl->SendRecordCount(), 1u);
  EXPECT_TRUE(log.Contains(" mediasender has been removed, bMediaType 1, strMediaId 31"));
  // Both kinds of answer feed the same count: "31" from the first call and "32" from this one make
  // 2.
  impl->OnMediaSendReq_Jwp(1, "32", 1, "TCP:127.0.0.1:1;", "st-32", "token");
  EXPECT_EQ(impl->SendRecordCount(), 2u);
  EXPECT_TRUE(log.Contains("OnMediaSendReq_Jwp not found sender bMediaType 1, strMediaId 32"));
  // Only "31" gets a sender. Of the two stop answers below, the first therefore has a sender to
  // reach, while the one for "32" merely drops its record.
  ASSERT_EQ(scope->component->AddSource(1, "31", &microphone, 1), S_OK);
  impl->OnSendMediaRsp(1, "31", 5, 6, 0);
  impl->OnMediaSendReq_Jwp(1, "32", 0, "", "st-32", "");
  EXPECT_EQ(impl->SendRecordCount(), 0u);
  EXPECT_EQ(Count(connection.av.calls.Texts(), "RequestSend(1,31,0)"), 1u);
}

TEST_F(MultiAVMPTest, AccessPointRequestsWaitForTheGroupJoin) {
  Make(2, 2);
  ASSERT_EQ(scope->component->StartRecvMedia("2002", 1, "21", 7, 1), S_OK);
  // The same user, media type and media id is refused as a duplicate, although the first request
  // has not been sent yet.
  EXPECT_EQ(scope->component->StartRecvMedia("2002", 1, "21", 7, 1), E_FAIL);
  EXPECT_TRUE(connection.av.calls.Texts().empty());
  connection.status = 3;
  impl->OnJoinGroupResult(0);
  // Comparing the whole list shows that the join releases exactly one request, so the refused
  // duplicate queued nothing.
  EXPECT_EQ(connection.av.calls.Texts(), std::vector<std::string>{"RequestRecv(1,21,,5005,1001,1,2002)"});
  EXPECT_NE(impl->Mds(), nullptr);
  EXPECT_EQ(impl->OnReconnectStart(), 1);
}

TEST_F(MultiAVMPTest, DefaultDataSinkReachesEveryStreamUntilReleased) {
  Make(0, 0);
  CountingSink sink;
  IMultiAVMP* avmp = scope->component;
  ASSERT_EQ(avmp->StartRecvMedia("2002", 1, "21", 7, 1), S_OK);
  // This call sets the default sink. It has to reach the receiver that already exists as well as
  // the receiver and the sender created after it.
  ASSERT_EQ(avmp->SetDataSink("0", 9, 0, "", &sink), S_OK);
  ASSERT_EQ(avmp->StartRecvMedia("2003", 1, "31", 8, 1), S_OK);
  ASSERT_EQ(avmp->AddSource(1, "11", &microphone, 1), S_OK);
  EXPECT_TRUE(impl->Receivers().Find("2002", 1, "21")->HasDataSink());
  EXPECT_TRUE(impl->Receivers().Find("2003", 1, "31")->HasDataSink());
  EXPECT_TRUE(impl->Senders().Find(1, "11")->HasDataSink());
  // Drops the default sink along with the streams. The receiver started afterwards shows that the
  // component still works but no longer hands the sink out. The sink is a local, gone before
  // TearDown resets the scope.
  impl->ReleaseAll();
  EXPECT_EQ(impl->Receivers().size(), 0u);
  ASSERT_EQ(avmp->StartRecvMedia("2004", 1, "41", 9, 1), S_OK);
  EXPECT_FALSE(impl->Receivers().Find("2004", 1, "41")->HasDataSink());
}

TEST_F(MultiAVMPTest, MediaStatisticWithoutStreams) {
  Make(0, 0);
  // The fields start non-zero, so zeros afterwards prove that the call wrote all six.
  MediaStatistic statistic{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(scope->component->GetMediaStatistic(nullptr), E_POINTER);
  ASSERT_EQ(scope->component->GetMediaStatistic(&statistic), S_OK);
  EXPECT_EQ(std::vector<int32_t>({statistic.sendMax, statistic.sendMin, statistic.sendAvg, statistic.recvMax,
                                  statistic.recvMin, statistic.recvAvg}),
            std::vector<int32_t>(6, 0));
}

// Three audio senders logged in to a stream server that reports 2, 5 and 0 % loss to them
// in a QoS state message each: the component's statistic spans them.
TEST_F(MultiAVMPTest, MediaStatisticSpansTheSendersLossRates) {
  testsupport::FakeStreamServer server{testsupport::Framework(), 1, SESSION_SECURITY_NONE};
  ASSERT_NE(server.Listen("tcp"), 0);
  Make(2, 3);
  const char* ids[3] = {"11", "12", "13"};
  const uint8_t losses[3] = {2, 5, 0};
  for (int i = 0; i < 3; ++i) {
    const std::string stream = std::string("st-") + ids[i];
    ASSERT_EQ(scope->component->AddSource(1, ids[i], &microphones[i], 1), S_OK);
    impl->OnMediaSendReq_Jwp(1, ids[i], 1, server.AddrLink().c_str(), stream.c_str(), "token");
  }
  // Keyed by stream id, so a repeated login counts once and the latest session wins.
  auto publishers = [&] {
    std::map<std::string, uint16_t> sessions;
    for (const auto& login : server.Logins())
      if (login.publisher) sessions[login.streamId] = login.sessionId;
    return sessions;
  };
  ASSERT_TRUE(avmptest::WaitFor([&] { return publishers().size() == 3; }, 10000));
  // The server listing a login does not mean the sender has handled the reply, so the client side
  // is awaited too before any report is sent.
  ASSERT_TRUE(avmptest::WaitFor([&] {
    for (const char* id : ids)
      if (!impl->Senders().Find(1, id)->IsLoggedIn()) return false;
    return true;
  }));
  const auto sessions = publishers();
  for (int i = 0; i < 3; ++i) {
    // A state report: kind 2, the loss rate, then six rates, the counters and the sequence.
    const uint8_t state[14] = {0x02, losses[i], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    avqos_transfer::CTlvPacket packet;
    const uint8_t qosType = 21;
    packet.AddBytes(10, &qosType, 1, false);
    packet.AddBytes(31, state, sizeof(state), false);
    packet.Serialize();
    // Each report goes to the session its stream logged in with, so sender "12" is the one told 5
    // %.
    ASSERT_EQ(server.Server().Send(sessions.at(std::string("st-") + ids[i]),
                                   std::vector<uint8_t>(packet.GetData(), packet.GetData() + packet.GetLength())),
              S_OK);
  }
  MediaStatistic statistic{};
  // Reports arrive asynchronously, so each poll reads the statistic afresh.
  auto sends = [&] {
    scope->component->GetMediaStatistic(&statistic);
    return std::vector<int32_t>{statistic.sendMax, statistic.sendMin, statistic.sendAvg};
  };
  // The losses 2, 5 and 0 give a maximum of 5, a minimum of 0 and an average of 7 / 3, cut to 2.
  EXPECT_TRUE(avmptest::WaitFor([&] { return sends() == std::vector<int32_t>{5, 0, 2}; })) << sends()[0] << " " << sends()[1]
                                                                                  << " " << sends()[2];
  EXPECT_EQ(std::vector<int32_t>({statistic.recvMax, statistic.recvMin, statistic.recvAvg}),
            std::vector<int32_t>(3, 0));
  // The server is a local and ends before TearDown, so the senders are removed while it is still
  // up.
  for (const char* id : ids) scope->component->RemoveSource(1, id);
}

// With the shared listens handed out, a new audio session gets the audio listen; with
// the flag cleared every session gets 0 and the session manager chooses.
TEST_F(MultiAVMPTest, ReuseUdpFlagDecidesTheListenOfNewSessions) {
  Make(0, 2);
  const uint32_t audioListen = impl->AudioUdpListen();
  ASSERT_NE(audioListen, 0u);
  for (int i = 0; i < 4; ++i) EXPECT_NE(impl->VideoUdpListen(i), 0u);
  struct Case {
    uint8_t reuse;
    const char* user;
    uint32_t listen;
  };
  // Each case has its own user and sender id ("12002", then "13003" style), so nothing carries
  // over from one round to the next.
  for (const Case& c : {Case{1, "2002", audioListen}, Case{0, "2003", 0}}) {
    SCOPED_TRACE(int(c.reuse));
    ASSERT_EQ(scope->component->EnableReuseUdpPort(c.reuse), S_OK);
    ASSERT_EQ(scope->component->StartRecvMedia(c.user, 1, "21", 7, 1), S_OK);
    // The receiver exists before its answer, whereas the sender below is added after its answer,
    // so the flag is checked on both paths.
    impl->OnRecvMediaRsp(0, c.user, 1, "21", 5, 6, 1);
    const std::string sender = std::string("1") + c.user;
    impl->OnSendMediaRsp(1, sender.c_str(), 5, 6, 1);
    ASSERT_EQ(scope->component->AddSource(1, sender.c_str(), &microphone, 1), S_OK);
    const auto listens = journal.Listens();
    // One session for the receiver and one for the sender make 2. The journal is not cleared
    // between rounds, but the first round logs the non-zero audio listen and the second logs 0, so
    // the counts stay apart.
    EXPECT_EQ(Count(listens, "session listen " + std::to_string(c.listen)), 2u);
    scope->component->RemoveSource(1, sender.c_str());
    scope->component->StopRecvMedia(c.user, 1, "21");
  }
}

TEST_F(MultiAVMPTest, ListenSearchSkipsAPortInUse) {
  // Must be set before Make, because the listens are opened while the component initialises.
  journal.refusedUdpPort = 10000;
  Make(0, 2);
  const auto listens = journal.Listens();
  // Also guards the access to listens[0] below.
  ASSERT_GE(listens.size(), 5u);
  EXPECT_EQ(listens[0], "udp 10000 taken");
  EXPECT_NE(impl->AudioUdpListen(), 0u);
  // No port is asked for twice.
  for (const std::string& line : listens) EXPECT_EQ(Count(listens, line), 1u) << line;
}

// Uses the framework's own class registration rather than the fixture's factory, and does not
// initialise either component.
TEST(MultiAVMPRegistration, TheFrameworkCreatesBothComponentsByClassId) {
  IComponentFactory* framework = testsupport::Framework();
  void* out = nullptr;
  ASSERT_EQ(framework->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &out), S_OK);
  static_cast<IMultiAVMP*>(out)->Release();
  // Cleared so that a pointer left from the first creation cannot be mistaken for the second
  // component.
  out = nullptr;
  ASSERT_EQ(framework->CreateComponent(CLSID_JwpConnection, sonvix::IID_IJwpConnection, nullptr, &out), S_OK);
  static_cast<sonvix::IJwpConnection*>(out)->Release();
  // The connection started the session executors; they must not outlive the test.
  wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
}

}  // namespace
