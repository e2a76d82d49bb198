// The quality reporter's messages, compared as exact JSON, its dispatch commands and its
// stream maps, over a stand-in access point connection.
#include <gtest/gtest.h>

#include "Sonvix/wmultiavmp/jwp_port/MdsCartonStatsSink.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::StandInConnection;

// Builds the expected text of an outgoing message. Tests compare whole strings, so key order and
// spacing count, and data must already be valid JSON because it is pasted in unquoted.
// Envelope(1136, 0, "{}") ends in "msg":{"msgType":1136,"msgSeq":0,"msgData":{}}}.
std::string Envelope(int type, int64_t seq, const std::string& data) {
  return R"({"business":"MDS","id":22001,"msg":{"msgType":)" + std::to_string(type) +
         R"(,"msgSeq":)" + std::to_string(seq) + R"(,"msgData":)" + data + "}}";
}

class MdsReporterTest : public ::testing::Test {
 protected:
  void SetUp() override { factory.env.SetGpu(""); }
  // Brings the reporter to a quiet state. The terminal report comes from another thread, so it has
  // to be awaited before the list is cleared; otherwise it could arrive later and be taken by
  // Last() for the answer a test is looking for.
  void Start() {
    ASSERT_EQ(mds.Init(&connection, &owner, &audio, render.Unknown(), nullptr, &factory), S_OK);
    // The thread's first act is the terminal report.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return connection.sent.Count(R"({"business":"MDS")") >= 1; }, 10000));
    connection.sent.Clear();
  }
  void TearDown() override { mds.Uninit(); }

  // The last message sent, or "".
  std::string Last() {
    auto texts = connection.sent.Texts();
    return texts.empty() ? "" : texts.back();
  }
  // Passes the text on as an incoming MDS command. Business and id travel as arguments, so the
  // JSON needs only its "msg" part. Incoming commands use id 22000, whereas Envelope() expects
  // 22001. The result tells whether the reporter took the command.
  bool Command(const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.c_str());
    return mds.HandleBusiness("MDS", 22000, document);
  }

  StandInConnection connection;
  testsupport::StandInOwner owner;
  testsupport::StandInNetwork network;
  testsupport::StandInFactory factory{testsupport::Framework(), &network};
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager render{testsupport::FakeRenderManager::kVideo};
  jwp_port::CJwpMds mds;
};

TEST_F(MdsReporterTest, TerminalReportLeavesOutAnEmptyGpuText) {
  // Init is called directly because Start() would clear the report this test examines.
  ASSERT_EQ(mds.Init(&connection, &owner, &audio, render.Unknown(), nullptr, &factory), S_OK);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return connection.sent.Count(R"({"business":"MDS")") >= 1; }, 10000));
  EXPECT_EQ(connection.sent.Texts()[0],
            Envelope(1135, 0,
                     R"({"clientId":"dev-1","deviceId":"dev-1","cpuInfo":"Test CPU @ 2.0GHz","memInfo":"8GB",)"
                     R"("osType":"mac","osVer":"10.15.7","vendor":"Test Vendor","model":"TestBook1,1"})"));
  // Init also registered the reporter as the connection's business handler.
  EXPECT_EQ(connection.business.load(), static_cast<sonvix::IJwpBusinessBase*>(&mds));
}

TEST_F(MdsReporterTest, ReportsAreExactJson) {
  Start();
  ASSERT_EQ(mds.AddRecvMedia(1, "a1", 7, "2002"), S_OK);
  ASSERT_EQ(mds.AddRecvMedia(2, "v1", 8, "2003"), S_OK);
  // Callers pass tick times; this offset turns them into the startTime of a report, so tick 1000
  // is expected as epoch + 1000.
  const int64_t epoch = jwp_port::CJwpMds::EpochOffset();
  ASSERT_NE(epoch, 0);
  const std::string head = R"({"clientId":"dev-1","groupId":"5005",)";
  const std::string version = R"("version":"1.0.0.8_SP1_Build52_macos",)";

  // The durations are differences between neighbouring times: 1010 - 1000 = 10, 1030 - 1010 = 20
  // and 1060 - 1030 = 30. The last step, 1100 - 1060 = 40, appears as rfft for video only. The
  // sender's id is not an argument: it is the one AddRecvMedia stored for the stream.
  ASSERT_EQ(mds.OnFirstViewStats("a1", 1, 1000, 1010, 1030, 1060, 1100), S_OK);
  EXPECT_EQ(Last(), Envelope(1137, 0,
                             head + R"("sendUserId":"2002","receiveUserId":"1001",)" + version +
                                 R"("streamId":"a1","streamType":"Audio","startTime":)" + std::to_string(epoch + 1000) +
                                 R"(,"scst":10,"rfpt":20,"dfft":30})"));

  ASSERT_EQ(mds.OnFirstViewStats("v1", 2, 1000, 1010, 1030, 1060, 1100), S_OK);
  EXPECT_EQ(Last(), Envelope(1137, 0,
                             head + R"("sendUserId":"2003","receiveUserId":"1001",)" + version +
                                 R"("streamId":"v1","streamType":"Video","startTime":)" + std::to_string(epoch + 1000) +
                                 R"(,"scst":10,"rfpt":20,"dfft":30,"rfft":40})"));

  // The stream type is taken from the call, not from the map: v1 was added as type 2, yet 0 here
  // is reported as "Vnc".
  ASSERT_EQ(mds.OnCartonStats("v1", 0, 1234, 300), S_OK);
  EXPECT_EQ(Last(), Envelope(1136, 0,
                             head + R"("userId":"1001",)" + version +
                                 R"("streamId":"v1","streamType":"Vnc","svc":0,"duration":300,"startTime":)" +
                                 std::to_string(epoch + 1234) + "}"));

  const uint16_t rtts[] = {11, 22};
  // The count decides how much of the array is read: with 0 the list stays empty although rtts
  // holds two values. The last argument becomes the message's msgSeq.
  ASSERT_EQ(mds.OnP2pRttMsg("v1", 90, 30, 0, rtts, "2003", 17), S_OK);
  EXPECT_EQ(Last(), Envelope(1122, 17, R"({"rspCode":0,"userId":"2003","totalRtt":90,"decBuf":30,"enc":0,"d2dRtts":[]})"));
  ASSERT_EQ(mds.OnP2pRttMsg("v1", 90, 30, 2, rtts, "2003", 18), S_OK);
  EXPECT_EQ(Last(),
            Envelope(1122, 18, R"({"rspCode":0,"userId":"2003","totalRtt":90,"decBuf":30,"enc":0,"d2dRtts":[11,22]})"));

  // Refused without a name or an RTT array.
  EXPECT_EQ(mds.OnCartonStats(nullptr, 1, 0, 0), E_FAIL);
  EXPECT_EQ(mds.OnP2pRttMsg("v1", 1, 1, 1, nullptr, "u", 1), E_FAIL);
}

TEST_F(MdsReporterTest, DispatchCommands) {
  Start();
  // One command with its expected effects. Being taken and being acted on are separate: a known
  // type with a missing or malformed toServer is taken, yet causes neither an owner call nor an
  // answer. An unknown type, or a message without msgSeq or msg, is not taken at all.
  struct Case {
    const char* json;
    bool taken;
    const char* ownerCall;  // "" for none
    const char* answer;     // "" for none
  };
  const Case cases[] = {
      {R"({"msg":{"msgType":1133,"msgSeq":41,"msgData":{"streamId":"s9","toServer":"UDP:10.0.0.2:9000;"}}})", true,
       "RestartRecvMedia(s9,UDP:10.0.0.2:9000;)", R"({"rspCode":0})"},
      {R"({"msg":{"msgType":1133,"msgSeq":42,"msgData":{"streamId":"s9"}}})", true, "", ""},
      {R"({"msg":{"msgType":1133,"msgSeq":43,"msgData":{"streamId":"s9","toServer":"http://evil/;x"}}})", true, "",
       ""},
      {R"({"msg":{"msgType":1131,"msgSeq":44,"msgData":{}}})", true, "RerequestAllRecv(0,44)", R"({"rspCode":0})"},
      {R"({"msg":{"msgType":1121,"msgSeq":45,"msgData":{"interval":3}}})", true, "", ""},
      {R"({"msg":{"msgType":1199,"msgSeq":46,"msgData":{}}})", false, "", ""},
      {R"({"msg":{"msgType":1131,"msgData":{}}})", false, "", ""},
      {R"({"nomsg":1})", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Both records are cleared for each case, so a call or message left from the previous one
    // cannot satisfy this one.
    owner.calls.Clear();
    connection.sent.Clear();
    EXPECT_EQ(Command(c.json), c.taken);
    const auto calls = owner.calls.Texts();
    if (*c.ownerCall) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0], c.ownerCall);
    } else {
      EXPECT_TRUE(calls.empty());
    }
    if (*c.answer) {
      rapidjson::Document request;
      request.Parse(c.json);
      // An answer has the request's type plus one and repeats its msgSeq: 1133 with 41 is answered
      // by 1134 with 41.
      const int type = request["msg"]["msgType"].GetInt() + 1;
      EXPECT_EQ(Last(), Envelope(type, request["msg"]["msgSeq"].GetInt(), c.answer));
    } else {
      EXPECT_TRUE(connection.sent.Texts().empty());
    }
  }
  // Another business or command id is left to the other handlers.
  rapidjson::Document document;
  // The body is one the loop above saw accepted, so only the business name or the id can cause
  // these refusals.
  document.Parse(R"({"msg":{"msgType":1131,"msgSeq":1,"msgData":{}}})");
  EXPECT_FALSE(mds.HandleBusiness("SS", 22000, document));
  EXPECT_FALSE(mds.HandleBusiness("MDS", 22001, document));
  EXPECT_FALSE(mds.HandleBusiness(nullptr, 22000, document));
}

// The audio engine's stall records arrive as the reporter's stall reports.
TEST_F(MdsReporterTest, AudioEngineStallRecordsBecomeStallReports) {
  Start();
  jwp_port::CMdsCartonStatsSink adapter(&mds);
  ICartonStatsSink* sink = &adapter;
  // The stream was never added to the maps, and the record is still reported. Start tick 500 is
  // expected as EpochOffset() + 500.
  ASSERT_EQ(sink->OnCartonStats("a1", 1, 500, 120, 0), S_OK);
  EXPECT_NE(Last().find(R"("streamId":"a1","streamType":"Audio","svc":0,"duration":120,"startTime":)" +
                        std::to_string(jwp_port::CJwpMds::EpochOffset() + 500)),
            std::string::npos)
      << Last();
}

TEST_F(MdsReporterTest, RttSubscriptionReachesTheEngineOfTheStream) {
  Start();
  audio.AddSource(7, 70);
  ASSERT_EQ(mds.AddRecvMedia(1, "a1", 7, "2002"), S_OK);
  EXPECT_TRUE(Command(R"({"msg":{"msgType":1121,"msgSeq":5,"msgData":{"interval":3,"streamId":"a1"}}})"));
  // The interval of 3 reaches the engine as 3000, together with the source id stored for "a1" and
  // the command's msgSeq.
  EXPECT_TRUE(audio.Called("SetSourceReportInterval(7,3000,5)"));
  // A stream whose id is not known yet is kept under ""; a subscription without
  // "streamId" is no subscription for it.
  audio.AddSource(9, 90);
  // An empty name is accepted here, unlike a null one, which AddRecvMedia refuses.
  ASSERT_EQ(mds.AddRecvMedia(1, "", 9, "2004"), S_OK);
  EXPECT_TRUE(Command(R"({"msg":{"msgType":1121,"msgSeq":6,"msgData":{"interval":3}}})"));
  EXPECT_FALSE(audio.Called("SetSourceReportInterval(9,3000,6)"));
}

// A stream added again under a known name keeps its stall reports: the hook fires once
// its five seconds have passed from the new addition, not from the first one.
TEST_F(MdsReporterTest, ReaddedStreamRestartsItsStallReports) {
  Start();
  render.AddTarget(8, 80);
  ASSERT_EQ(mds.AddRecvMedia(2, "v1", 8, "2003"), S_OK);
  // These ticks set the two additions apart, so that their deadlines can be told from each other.
  for (int i = 0; i < 3; ++i) mds.RunTick();
  // The reporter's own second may tick in between too: times are read, not counted.
  const uint32_t readded = mds.Tick();
  ASSERT_EQ(mds.AddRecvMedia(2, "v1", 8, "2003"), S_OK);
  EXPECT_TRUE(mds.HasStallTimer(2, "v1"));
  while (int32_t(mds.Tick() - readded) < 3000) mds.RunTick();
  // At a second a tick this is about six seconds after the first addition but three after the
  // second, so a hook still on the old schedule would have fired. The loops use a signed
  // difference, which stays right if the 32-bit tick wraps.
  EXPECT_FALSE(render.Called("GetStuckStatistic(8,v1)"));
  while (int32_t(mds.Tick() - readded) < 6000) mds.RunTick();
  EXPECT_TRUE(render.Called("GetStuckStatistic(8,v1)"));
  // Removing the stream must take its stall timer with it.
  ASSERT_EQ(mds.RemoveMedia(2, "v1", false), S_OK);
  EXPECT_FALSE(mds.HasStallTimer(2, "v1"));
}

TEST_F(MdsReporterTest, StreamMapsRefuseWhatTheyCannotKeep) {
  Start();
  testsupport::FakeVideoDevice camera;
  // Type 2 needs a device to be sent, while type 3 is accepted without one.
  EXPECT_EQ(mds.AddSendMedia(2, "v", nullptr), E_FAIL);
  EXPECT_EQ(mds.AddSendMedia(3, "x", nullptr), S_OK);
  EXPECT_EQ(mds.AddSendMedia(2, "v", &camera), S_OK);
  // The reporter holds one reference for as long as the stream is in its map.
  EXPECT_EQ(camera.RefCount(), 1);
  EXPECT_EQ(mds.AddRecvMedia(1, nullptr, 1, "u"), E_FAIL);
  EXPECT_EQ(mds.AddRecvMedia(1, "a", 1, nullptr), E_FAIL);
  // Removal stops the device's statistics and gives the reference back. It must happen within the
  // test: camera is a local, gone before TearDown() calls Uninit.
  EXPECT_EQ(mds.RemoveMedia(2, "v", true), S_OK);
  EXPECT_EQ(camera.RefCount(), 0);
  EXPECT_TRUE(camera.Called("StopStatistic()"));
  IMonitor* monitor = nullptr;
  EXPECT_EQ(mds.GetMonitor(nullptr), E_POINTER);
  EXPECT_EQ(mds.GetMonitor(&monitor), S_OK);
  EXPECT_EQ(monitor, static_cast<IMonitor*>(&mds.Monitor()));
}

// Does not use the fixture, because serverType has to be 0 before Init. Init still succeeds but
// takes no reference to the connection, and later reports are refused. The list of messages is
// checked after Uninit, so it covers the reporter's whole run.
TEST(MdsReporterWithoutAccessPoint, ReportsNothing) {
  StandInConnection connection;
  connection.serverType = 0;
  testsupport::StandInOwner owner;
  testsupport::StandInFactory factory{testsupport::Framework(), nullptr};
  jwp_port::CJwpMds mds;
  ASSERT_EQ(mds.Init(&connection, &owner, nullptr, nullptr, nullptr, &factory), S_OK);
  EXPECT_EQ(connection.refs.load(), 0);
  EXPECT_EQ(mds.OnCartonStats("s", 1, 0, 0), E_FAIL);
  mds.Uninit();
  EXPECT_TRUE(connection.sent.Texts().empty());
}

}  // namespace
