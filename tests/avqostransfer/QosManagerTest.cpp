// The QoS manager and the receive-client wrapper it hands out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/avqostransfer/v1clientr.h"
#include "Sonvix/avqostransfer/v1clients.h"
#include "gantrel/framework/iconfigcenter.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/support/TempDir.h"

namespace {

using avqos_transfer::CAVQosClientRWrapper;
using avqos_transfer::CAVQosManager;
using qostest::RecordingSink;

// Answers "sonvix.trans.qos.nack" with a fixed text, or not at all.
class NackConfigCenter final : public IConfigCenter {
 public:
  // The pointer is kept, not copied, so the text must outlive this object; the tests pass string
  // literals. A null value makes Get fail for the NACK key as well.
  explicit NackConfigCenter(const char* value) : m_value(value) {}
  std::atomic<int> reads{0};
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The tests keep this object on the stack, so the reference count is a constant and Release
  // never deletes anything.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  bool Set(const char*, const char*) override { return false; }
  // On entry *length is the size of the buffer, on success it becomes the text length without the
  // terminator. A refused call leaves both the buffer and *length untouched.
  bool Get(const char* key, char* buffer, uint32_t* length) override {
    ++reads;
    if (m_value == nullptr || std::strcmp(key, "sonvix.trans.qos.nack") != 0) return false;
    const uint32_t n = static_cast<uint32_t>(std::strlen(m_value));
    // Room for the terminator is required too: "false" has 5 characters, so a buffer of 5 is
    // refused and one of 6 is filled.
    if (*length < n + 1) return false;
    std::memcpy(buffer, m_value, n + 1);
    *length = n;
    return true;
  }
  bool Remove(const char*) override { return false; }
  bool Clear() override { return false; }
  uint32_t GetCount() override { return 0; }
  bool LocalRemove(const char*) override { return false; }
  bool LocalClear() override { return false; }
  uint32_t LocalGetCount() override { return 0; }
  bool LocalSet(const char*, const ConditionPair*, uint32_t, const char*) override { return false; }
  bool LocalGet(const char*, char*, uint32_t*) override { return false; }
  bool SetPropInquiryInterface(IGetClientProperty*) override { return false; }
  bool GetPropInquiryInterface(IGetClientProperty**) override { return false; }
  bool GetBool(const char*, bool*) override { return false; }
  bool GetInt64(const char*, int64_t*) override { return false; }
  bool GetDouble(const char*, double*) override { return false; }
  bool LocalGetBool(const char*, bool*) override { return false; }
  bool LocalGetInt64(const char*, int64_t*) override { return false; }
  bool LocalGetDouble(const char*, double*) override { return false; }
  int64_t IncreaseCounter(const char*, int64_t) override { return 0; }
  int64_t DecreaseCounter(const char*, int64_t) override { return 0; }

 private:
  const char* m_value;
};

// A framework object that offers only the configuration centre and counts the asks.
class ConfigOnlyFramework final : public IUnknown {
 public:
  explicit ConfigOnlyFramework(NackConfigCenter* center) : m_center(center) {}
  std::atomic<int> configQueries{0};
  // Only requests for the configuration centre are counted; another interface id is refused before
  // the counter moves and leaves *out as it was. The pointer handed out is borrowed, because the
  // centre's AddRef does nothing, so the centre must outlive whoever keeps it.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IConfigCenter) return E_NOINTERFACE;
    ++configQueries;
    *out = static_cast<IConfigCenter*>(m_center);
    return S_OK;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

 private:
  NackConfigCenter* m_center;
};

// The manager in a home of the test's own, released whatever the test left counted.
class QosManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty m_oldHome means that there is nothing to put back, and TearDown then removes the
    // variable instead of restoring it.
    if (const char* home = getenv("CORVALINK_HOME")) m_oldHome = home;
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
  }
  // The manager's state is static and outlives the fixture. A count left over from a failed test
  // would turn the next test's first Init into one that only counts, so the count is drained to
  // zero here. The clock is reset after that, when the timer of the last test is gone.
  void TearDown() override {
    while (CAVQosManager::RefCount() > 0) CAVQosManager::Release();
    platform::ResetClockForTest();
    if (m_oldHome.empty()) {
      unsetenv("CORVALINK_HOME");
    } else {
      setenv("CORVALINK_HOME", m_oldHome.c_str(), 1);
    }
  }
  // Counts the log lines that contain the NACK text for the given state, wherever in the line it
  // stands. Exact counts let a test tell that one more client was configured, which a plain "was
  // it logged" check could not.
  static int NackLines(const qostest::QosLogLines& log, int enabled) {
    const std::string text = "SetNackParam NACK enable[" + std::to_string(enabled) + "]";
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  // As a member the directory outlives TearDown, so it still exists when the draining releases
  // there do their last work.
  testsupport::TempDir m_home;
  std::string m_oldHome;
};

// The count goes 1, 2, 1, 0 and then stays at 0. Timer id and client count are compared at each
// step, because a second Init that started a new timer, or a first Release that stopped it, would
// still leave the reference count right.
TEST_F(QosManagerTest, ASecondInitOnlyCountsAndItsReleaseTearsNothingDown) {
  EXPECT_EQ(CAVQosManager::Init(nullptr, nullptr, 0), 1);
  const uint32_t timer = CAVQosManager::TimerId();
  EXPECT_NE(timer, 0u);
  // The return value is 1 again although the count is now 2, so callers can't use it as the count.
  EXPECT_EQ(CAVQosManager::Init(nullptr, nullptr, 0), 1);
  EXPECT_EQ(CAVQosManager::RefCount(), 2);
  EXPECT_EQ(CAVQosManager::TimerId(), timer);
  // This client is deliberately not destroyed by the test, so that the last release finds one
  // left. After that release the pointer dangles and may not be used any more.
  IAVQosClientS* client = CAVQosManager::CreateClientS(1, 1, 2, nullptr, 0, nullptr);

  CAVQosManager::Release();
  EXPECT_TRUE(CAVQosManager::IsInitialized());
  EXPECT_EQ(CAVQosManager::TimerId(), timer);
  EXPECT_EQ(CAVQosManager::ClientCountS(), 1u);

  CAVQosManager::Release();
  EXPECT_FALSE(CAVQosManager::IsInitialized());
  EXPECT_EQ(CAVQosManager::TimerId(), 0u);
  EXPECT_EQ(CAVQosManager::ClientCountS(), 0u) << "the last release destroys what is left";
  (void)client;

  CAVQosManager::Release();
  EXPECT_EQ(CAVQosManager::RefCount(), 0) << "a release without an init does nothing";
}

// Each case starts from a count of zero and ends there, so every Init really works out the default
// anew. Without the Release at the end of the loop, the later cases would only count and keep the
// first answer.
TEST_F(QosManagerTest, NackDefaultComesFromTheFlagOrTheCentre) {
  struct Case {
    int flag;
    const char* centreAtInit;  // what the framework's centre says
    // How often the framework must have been asked for its centre: 0 proves that a set flag skips
    // the lookup, which the resulting default alone could not show.
    int queries;
    bool defaultNack;
  } cases[] = {
      {1, "FALSE", 0, true},   // flag 1: on, the centre is never asked
      {0, "false", 1, false},  // flag 0: the centre decides
      {0, "TRUE", 1, true},
      {0, nullptr, 1, false},  // absent: the flag's value stays
  };
  for (const auto& c : cases) {
    // Centre and framework live for one pass only. The Release at the end of the body comes before
    // they are destroyed, so the manager is down by the time their addresses become invalid.
    NackConfigCenter centre(c.centreAtInit);
    ConfigOnlyFramework framework(&centre);
    CAVQosManager::Init(&framework, nullptr, c.flag);
    EXPECT_EQ(framework.configQueries.load(), c.queries) << c.flag;
    // With a null centre there is no client-specific answer, so this returns the default that Init
    // chose. The upper and lower case texts in the table show that the comparison ignores case for
    // "TRUE" and "false".
    EXPECT_EQ(CAVQosManager::IsNackEnabled(nullptr), c.defaultNack) << c.flag << " " << (c.centreAtInit ? c.centreAtInit : "-");
    CAVQosManager::Release();
  }
}

// The default is on, and the client's own centre must win over it for both directions. The count
// of "off" lines goes 1 after the receiver, 2 after the sender, and stays 2 for the client without
// a centre, which falls back to the default and logs "on".
TEST_F(QosManagerTest, AClientWhoseCentreSaysFalseGetsNackOffUnderAnOnDefault) {
  CAVQosManager::Init(nullptr, nullptr, 1);
  NackConfigCenter off("false");
  qostest::QosLogLines log;
  RecordingSink sink;
  CAVQosClientRWrapper* receiver = CAVQosManager::CreateClientR(2, 1, 2, &sink, &off, 1);
  EXPECT_EQ(NackLines(log, 0), 1);
  IAVQosClientS* sender = CAVQosManager::CreateClientS(2, 1, 2, &off, 1, nullptr);
  EXPECT_EQ(NackLines(log, 0), 2);
  IAVQosClientS* plain = CAVQosManager::CreateClientS(2, 1, 2, nullptr, 1, nullptr);
  EXPECT_EQ(NackLines(log, 0), 2);
  EXPECT_GE(NackLines(log, 1), 1);
  CAVQosManager::DestroyClientR(receiver);
  CAVQosManager::DestroyClientS(sender);
  CAVQosManager::DestroyClientS(plain);
}

// Media type 2 together with protocol 1 is the one combination that gives the V1 sender. The other
// three rows each miss one or both conditions, so a test on only one of the two values would fail
// here.
TEST_F(QosManagerTest, CreateClientSBuildsTheSecondGenerationOnlyForV1Video) {
  CAVQosManager::Init(nullptr, nullptr, 1);
  const struct {
    int mediaType;
    int v1;
    bool second;
  } cases[] = {{2, 0, false}, {1, 1, false}, {1, 0, false}, {2, 1, true}};
  for (const auto& c : cases) {
    IAVQosClientS* client = CAVQosManager::CreateClientS(c.mediaType, 1, 2, nullptr, c.v1, nullptr);
    // Both casts are checked, so a client of some third class, or one that derives from both,
    // fails as well.
    EXPECT_EQ(dynamic_cast<avqos_transfer::CAVQosClientSV1*>(client) != nullptr, c.second) << c.mediaType << c.v1;
    EXPECT_EQ(dynamic_cast<avqos_transfer::CAVQosClientS*>(client) != nullptr, !c.second) << c.mediaType << c.v1;
    CAVQosManager::DestroyClientS(client);
  }
  EXPECT_EQ(CAVQosManager::ClientCountS(), 0u);
  // Destroying null must be harmless for both kinds, and it comes after the count check so that it
  // can't hide a client left in the list.
  CAVQosManager::DestroyClientS(nullptr);
  CAVQosManager::DestroyClientR(nullptr);
}

TEST_F(QosManagerTest, ATickWithAForeignTimerIdDoesNothing) {
  // A frozen clock keeps the timer thread from ticking on its own.
  platform::FreezeClockForTest();
  // The clock is frozen before Init starts the timer. In the other order a real tick could reach
  // the new receiver and put a packet in the sink before the foreign ids are tried.
  CAVQosManager::Init(nullptr, nullptr, 1);
  RecordingSink sink;
  CAVQosClientRWrapper* receiver = CAVQosManager::CreateClientR(2, 1, 2, &sink, nullptr, 1);
  const uint32_t id = CAVQosManager::TimerId();
  // Two ids that don't match: a neighbour of the real one, and 0, which is what TimerId gives
  // while no timer runs.
  CAVQosManager::OnTick(id + 1);
  CAVQosManager::OnTick(0);
  EXPECT_TRUE(sink.sent.empty());
  // The real id is the control: the same receiver now sends, so the silence before came from the
  // id and not from a client with nothing to say.
  CAVQosManager::OnTick(id);
  EXPECT_FALSE(sink.sent.empty()) << "the receive client's first timer step asks for an RTT";
  CAVQosManager::DestroyClientR(receiver);
}

// Two inits make the first release go from 2 to 1, where nothing may be written, and the second
// from 1 to 0, where the file must appear.
TEST_F(QosManagerTest, TheLastReleaseWritesTheParameterFile) {
  CAVQosManager::Init(nullptr, nullptr, 1);
  CAVQosManager::Init(nullptr, nullptr, 1);
  CAVQosManager::Release();
  EXPECT_FALSE(std::filesystem::exists(avqos_transfer::CParamConfig::FilePath()));
  CAVQosManager::Release();
  EXPECT_TRUE(std::filesystem::exists(avqos_transfer::CParamConfig::FilePath()));
}

// Two rooms start and end at the same time, over and over, while clients are made and
// dropped: the count, the timer and the logger must come out whole.
TEST_F(QosManagerTest, InitAndReleaseFromTwoThreadsAtOnce) {
  CAVQosManager::Init(nullptr, nullptr, 1);  // a room that stays: its client must keep ticking
  std::atomic<int> ready{0};
  // Each thread counts itself and then spins until both have arrived. Without this, the first
  // thread could finish its 100 passes before the second one starts and the calls would never
  // overlap.
  auto room = [&] {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) {
      CAVQosManager::Init(nullptr, nullptr, 1);
      CAVQosManager::Release();
    }
  };
  std::thread a(room), b(room);
  a.join();
  b.join();
  // Each pass is balanced, so only the Init made before the threads is left. During this round the
  // count never reaches zero and no teardown happens.
  EXPECT_EQ(CAVQosManager::RefCount(), 1);
  EXPECT_TRUE(CAVQosManager::IsInitialized());
  EXPECT_NE(CAVQosManager::TimerId(), 0u);
  CAVQosManager::Release();
  EXPECT_EQ(CAVQosManager::RefCount(), 0);
  EXPECT_FALSE(CAVQosManager::IsInitialized());

  // Now from nothing: whoever comes last tears down.
  ready = 0;  // before the threads start: one that counted itself before a reset would wait forever
  // This round starts at a count of zero, so it can fall back to zero many times, and setup and
  // teardown then run against each other. The final values must be the same in whatever order the
  // threads end.
  std::thread c(room), d(room);
  c.join();
  d.join();
  EXPECT_EQ(CAVQosManager::RefCount(), 0);
  EXPECT_FALSE(CAVQosManager::IsInitialized());
  EXPECT_EQ(CAVQosManager::TimerId(), 0u);
}

// Clients created and destroyed on other threads while the tick drives them.
TEST_F(QosManagerTest, ClientsComeAndGoWhileTheTickRuns) {
  CAVQosManager::Init(nullptr, nullptr, 1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // The thread number picks the mix: thread 0 makes audio receivers of protocol 0, thread 1 video
  // receivers of protocol 1, and thread 2 video receivers of protocol 0. The senders are all
  // video, with protocol 0, 1 and 0.
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60 && !stop; ++i) {
        RecordingSink sink;
        CAVQosClientRWrapper* r = CAVQosManager::CreateClientR(t == 0 ? 1 : 2, 1, t, nullptr, nullptr, t % 2);
        IAVQosClientS* s = CAVQosManager::CreateClientS(2, 1, t, nullptr, t % 2, nullptr);
        // The pair stays alive for a moment, so that ticks can meet clients that are in use and
        // not only ones being made or dropped.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CAVQosManager::DestroyClientS(s);
        CAVQosManager::DestroyClientR(r);
      }
    });
  }
  // All threads are joined first; a count read earlier would see clients that are about to go.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(CAVQosManager::ClientCountR(), 0u);
  EXPECT_EQ(CAVQosManager::ClientCountS(), 0u);
  EXPECT_EQ(CAVQosManager::ServerCount(), 0u);
}

// ---------------------------------------------------------------------------------
// The wrapper

constexpr uint32_t kWCh = 3;
// The switch tests look for these two values in the log as "[3,4]", so changing either constant
// means changing those prefixes.
constexpr uint32_t kWSess = 4;

// Lets the real writer build the packet and takes it from the sink, so the wrapper tests follow
// the wire format without repeating its bytes.
std::vector<uint8_t> V1SegmentPacket() {
  RecordingSink sink;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  // A first segment: its 11-byte header, then a little data.
  uint8_t segment[20] = {};
  segment[0] = 0xC0;
  // The 20 bytes leave 9 bytes of data after the 11-byte segment header.
  writer.WriteDataUnitV1MediaSeg(segment, sizeof(segment), 2, 1, 0, 0, 1, kWCh, kWSess);
  // at() throws if the writer sent nothing, which fails the test instead of reading past an empty
  // vector.
  return sink.sent.at(0).bytes;
}

// Runs a real V0 sender and picks out its first data unit. The sink may also hold other packets,
// which would not prove that a data unit causes the switch.
std::vector<uint8_t> V0DataUnitPacket() {
  RecordingSink sink;
  avqos_transfer::CAVQosClientS sender(1, kWCh, kWSess);
  sender.SetCallback(&sink, nullptr);
  const uint8_t audio[60] = {1, 2, 3};
  sender.WriteAudioSample(audio, sizeof(audio), 20);
  for (const auto& p : sink.sent) {
    // The low half of the first byte is the packet type, and 1 is a data unit; the high half holds
    // the item count and must be masked off.
    if (!p.bytes.empty() && (p.bytes[0] & 0x0F) == 1) return p.bytes;
  }
  return {};
}

// Works for the writers that take a body and the two ids. The body has no length argument, so the
// caller must supply as many bytes as the chosen message reads, for example 8 for a Cfg message.
std::vector<uint8_t> ControlPacket(void (avqos_transfer::CAVQosMsgParser::*write)(const uint8_t*, uint32_t, uint32_t),
                                   const uint8_t* body) {
  RecordingSink sink;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  (writer.*write)(body, kWCh, kWSess);
  return sink.sent.at(0).bytes;
}

std::vector<uint8_t> CfgPacket() {
  const uint8_t cfg[8] = {};
  return ControlPacket(&avqos_transfer::CAVQosMsgParser::WriteCfgMsg, cfg);
}

// The ASSERT leaves only this helper, not the calling test: an empty packet is reported as a
// failure, nothing is written, and the test goes on to its own checks.
void WriteToWrapper(CAVQosClientRWrapper& wrapper, const std::vector<uint8_t>& packet) {
  ASSERT_FALSE(packet.empty());
  wrapper.WriteDataUnit(packet.data(), static_cast<uint32_t>(packet.size()));
}

// Only the address of this object matters: the test compares it to see that the callback was
// handed on, so the samples are dropped.
class NullSamples final : public IAVQosSampleCallback {
 public:
  void OnAudioSample(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoSample(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
};

// The wrapper starts with V0, goes to V1 on a V1 segment and back on a V0 data unit, so the switch
// must work in both directions and more than once.
TEST(QosClientRWrapperTest, AnAudioWrapperFollowsTheGenerationOfWhatArrives) {
  RecordingSink sink;
  qostest::QosLogLines log;
  CAVQosClientRWrapper wrapper(1, kWCh, kWSess, &sink, 0);
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosClientRWrapper::kV0);
  WriteToWrapper(wrapper, V1SegmentPacket());
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosClientRWrapper::kV1);
  EXPECT_TRUE(log.HasPrefix("CheckV1Receiver [3,4] curType:1"));
  WriteToWrapper(wrapper, V0DataUnitPacket());
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosClientRWrapper::kV0);
  EXPECT_TRUE(log.HasPrefix("CheckV0Receiver [3,4] curType:2"));
}

// For video the protocol argument decides the start. The switch here is caused by a control
// message, not by media.
TEST(QosClientRWrapperTest, AVideoWrapperOfProtocolOneStartsWithV1AndACfgMessageSwitchesIt) {
  RecordingSink sink;
  CAVQosClientRWrapper wrapper(2, kWCh, kWSess, &sink, 1);
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosClientRWrapper::kV1);
  EXPECT_NE(dynamic_cast<avqos_transfer::CAVQosClientRV1*>(wrapper.Inner()), nullptr);
  WriteToWrapper(wrapper, CfgPacket());
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosClientRWrapper::kV0);
  // Inner is asked again after the packet, since a switch puts another client behind the wrapper
  // and an older pointer may no longer be valid.
  EXPECT_NE(dynamic_cast<avqos_transfer::CAVQosClientR*>(wrapper.Inner()), nullptr);
}

// The setters run once, before any packet. The Cfg message then forces V1 to V0 and the segment
// forces V0 to V1, so both checked clients were made after the setters and can only know the
// values from the wrapper.
TEST(QosClientRWrapperTest, EverySwitchGivesTheNewClientTheStoredSettings) {
  RecordingSink sink;
  NullSamples samples;
  CAVQosClientRWrapper wrapper(2, kWCh, kWSess, &sink, 1);
  wrapper.SetStmId(77);
  wrapper.SetNackParam(false);
  wrapper.SetCallback(&sink, &samples);
  wrapper.SetMediaId("cam-1");
  wrapper.SetMaxRecvFrameRate(25);
  wrapper.SetVideoWndSize(320, 180);
  const std::vector<uint8_t> packets[] = {CfgPacket(), V1SegmentPacket()};
  for (const auto& packet : packets) {
    // A log for each packet, so a line from the previous switch can't satisfy the checks of this
    // one.
    qostest::QosLogLines log;
    sink.sent.clear();
    WriteToWrapper(wrapper, packet);
    auto* inner = wrapper.Inner();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetStmId(), 77u);
    EXPECT_EQ(inner->MediaId(), "cam-1");
    EXPECT_EQ(inner->SampleCallback(), &samples);
    EXPECT_EQ(inner->MaxRecvFrameRate(), 25u);
    EXPECT_TRUE(log.HasPrefix("SetNackParam NACK enable[0]"));
    // The window line is expected on the V1 pass only; the V0 pass is judged by the getters and
    // the NACK line.
    if (wrapper.CurrentGeneration() == CAVQosClientRWrapper::kV1) {
      EXPECT_TRUE(log.HasPrefix("SetVideoWndSize changed stmid[77] ")) << "window and frame rate go to the report";
    }
  }
}

TEST(QosClientRWrapperTest, AVideoWndWidthPacketOnlyLogs) {
  RecordingSink sink;
  CAVQosClientRWrapper wrapper(2, kWCh, kWSess, &sink, 1);
  // The packet is built through a sink of its own. The wrapper's sink stays empty unless the
  // wrapper itself sends something, which the last check rules out.
  RecordingSink writerSink;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &writerSink;
  writer.WriteVideoWndWidth(640, 360, kWCh, kWSess);
  qostest::QosLogLines log;
  WriteToWrapper(wrapper, writerSink.sent.at(0).bytes);
  EXPECT_TRUE(log.HasPrefix("OnVideoWndWidth error, client recv"));
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosClientRWrapper::kV1);
  EXPECT_TRUE(sink.sent.empty());
}

TEST(QosClientRWrapperTest, GetQosStateRefusesANullPointer) {
  RecordingSink sink;
  CAVQosClientRWrapper wrapper(2, kWCh, kWSess, &sink, 0);
  // 0x80004003 is E_POINTER, the standard COM result for a null pointer argument.
  EXPECT_EQ(wrapper.GetQosState(nullptr), HRESULT(0x80004003u));
  QosState state;
  EXPECT_EQ(wrapper.GetQosState(&state), S_OK);
}

}  // namespace
