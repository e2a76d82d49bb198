// The monitoring data over statistics texts made by jq, as the monitor hands them over:
// which members fill which record, which records replace which, and lookups beside a
// monitor thread that keeps replacing records.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Sonvix/WAVDevice/IJwpMds.h"
#include "tests/support/TempDir.h"
#include "windows/client/meetingcore/AVMonitorData.h"

namespace avdevicestest {
namespace {

// One compact JSON text from a jq program.
std::string Jq(const std::string& program) {
  // With -n jq reads no input, and -c keeps the result on one line. The program sits in single
  // quotes for the shell, so it may use double quotes freely but no single ones. The newline jq
  // adds is cut off below.
  std::string text = testsupport::ShellOutput("jq -n -c '" + program + "'");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Empty output means jq did not run or refused the program; it is caught here, since the data
// would drop an empty text silently and the test would fail later for no visible reason.
void Feed(meetingcore::AVMonitorData* data, const std::string& program) {
  const std::string text = Jq(program);
  ASSERT_FALSE(text.empty()) << program;
  data->OnMonitorData(text.c_str(), nullptr, nullptr);
}

class NetTypeMonitor final : public IMonitor {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT AddMonitorDataSink(IMonitorDataSink*, void*) override { return S_OK; }
  HRESULT RemoveMonitorDataSink(IMonitorDataSink*) override { return S_OK; }
  uint16_t GetGlobalSessionOption() override { return 3; }
};

// Audio capture texts are merged into one record. The second text changes srs to 8000 and says
// nothing of srr or duid, so 15990 and "7" stay. The media type 1 comes from the kind of text, as
// neither text carries it.
TEST(AVMonitorData, AnAudioCaptureTextWithoutAMemberKeepsItsLastValue) {
  meetingcore::AVMonitorData data(nullptr);
  Feed(&data, R"({title:"aci", duid:"7", mID:"0", srs:16000, srr:15990})");
  Feed(&data, R"({title:"aci", srs:8000})");
  const meetingcore::AudioCaptureStat stat = data.GetAudioCaptureStat();
  EXPECT_EQ(stat.srs, 8000);
  EXPECT_EQ(stat.srr, 15990);
  EXPECT_EQ(stat.duid, "7");
  EXPECT_EQ(stat.mediaType, 1);
}

// Unlike audio capture, an encoder text starts its stream's record afresh. The third text has no
// br, so the 800 of the first is gone and br reads -1, the mark of a member that was not given.
// Streams are told apart by mID, so the record of "1" keeps its 15.
TEST(AVMonitorData, ASecondEncoderTextOfAStreamReplacesItsRecordWhole) {
  meetingcore::AVMonitorData data(nullptr);
  Feed(&data, R"({title:"vei", mID:"0", frmr:25, br:800, vw:1280, vh:720, codecID:7})");
  Feed(&data, R"({title:"vei", mID:"1", frmr:15})");
  Feed(&data, R"({title:"vei", mID:"0", frmr:30, vw:640, vh:360})");
  const auto stat = data.FindVideoEncodeStat("0");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->frmr, 30);
  EXPECT_EQ(stat->vw, 640);
  EXPECT_EQ(stat->br, -1) << "present only in the first text";
  EXPECT_EQ(stat->codecID, -1);
  EXPECT_EQ(stat->mediaType, 2);
  ASSERT_TRUE(data.FindVideoEncodeStat("1"));
  EXPECT_EQ(data.FindVideoEncodeStat("1")->frmr, 15);
  EXPECT_FALSE(data.FindVideoEncodeStat("2"));
  EXPECT_FALSE(data.FindVideoEncodeStat("")) << "no record without a media id";
}

// Send records are looked up by media type and mID, so the two texts with mID "0" do not overwrite
// each other: type 1 keeps rtt 40 while type 2, sent without one, has -1. Receive records add the
// user's suid to the key, which keeps users 100 and 200 apart.
TEST(AVMonitorData, SendQualityIsKeptPerMediaTypeAndReceiveQualityPerUserToo) {
  meetingcore::AVMonitorData data(nullptr);
  Feed(&data, R"({title:"sqos", mt:1, mID:"0", pktlr:2, rtt:40, jitter:5})");
  Feed(&data, R"({title:"sqos", mt:2, mID:"0", pktlr:7})");
  Feed(&data, R"({title:"rqos", suid:"100", mt:2, mID:"0", frmr:25, br:300})");
  Feed(&data, R"({title:"rqos", suid:"200", mt:2, mID:"0", frmr:12})");
  ASSERT_TRUE(data.FindSendQosStat(1, "0"));
  ASSERT_TRUE(data.FindSendQosStat(2, "0"));
  EXPECT_EQ(data.FindSendQosStat(1, "0")->rtt, 40);
  EXPECT_EQ(data.FindSendQosStat(2, "0")->pktlr, 7);
  EXPECT_EQ(data.FindSendQosStat(2, "0")->rtt, -1);
  EXPECT_FALSE(data.FindSendQosStat(3, "0"));
  ASSERT_TRUE(data.FindRecvQosStat("100", 2, "0"));
  EXPECT_EQ(data.FindRecvQosStat("100", 2, "0")->br, 300);
  EXPECT_EQ(data.FindRecvQosStat("200", 2, "0")->frmr, 12);
  EXPECT_FALSE(data.FindRecvQosStat("300", 2, "0"));
}

// A member of the wrong kind is skipped by itself: the record is still made and its other members
// are read. The number 4294967296 is 2^32, which would turn into 0 if cut to 32 bits; the expected
// -1 shows it is left out instead. A fraction such as 2.5 is not rounded, and svc takes neither 1
// nor "true" for a boolean.
TEST(AVMonitorData, MembersOfAnotherKindOrOutOfRangeAreSkipped) {
  struct Case {
    const char* program;
    bool svc;
    int32_t frmr;
  } const cases[] = {
      {R"({title:"vei", mID:"0", svc:true, frmr:5})", true, 5},
      {R"({title:"vei", mID:"0", svc:1, frmr:5})", false, 5},
      {R"({title:"vei", mID:"0", svc:"true", frmr:"5"})", false, -1},
      {R"({title:"vei", mID:"0", frmr:4294967296})", false, -1},
      {R"({title:"vei", mID:"0", frmr:2.5})", false, -1},
  };
  for (const Case& c : cases) {
    // New data for each case, so a value from the case before cannot stand in for a skipped one.
    meetingcore::AVMonitorData data(nullptr);
    Feed(&data, c.program);
    const auto stat = data.FindVideoEncodeStat("0");
    ASSERT_TRUE(stat) << c.program;
    EXPECT_EQ(stat->svc, c.svc) << c.program;
    EXPECT_EQ(stat->frmr, c.frmr) << c.program;
  }
}

// Bitrates are merged like audio capture. In the second text 1e39 and -1e39 lie beyond a float's
// range of about 3.4e38 and "9" is a string, so those three keep 120.5, 300 and 1000, while urb
// moves from 1 to 4. Whole numbers and fractions are both accepted.
TEST(AVMonitorData, BitratesTakeAnyNumberAFloatHolds) {
  meetingcore::AVMonitorData data(nullptr);
  Feed(&data, R"({title:"nbr", usb:120.5, tsb:300, totsb:1e3, urb:1, trb:2, totrb:3})");
  Feed(&data, R"({title:"nbr", usb:1e39, tsb:-1e39, totsb:"9", urb:4})");
  const meetingcore::NetBitrateStat stat = data.GetNetBitrateStat();
  EXPECT_FLOAT_EQ(stat.usb, 120.5f) << "above the largest float";
  EXPECT_FLOAT_EQ(stat.tsb, 300.f);
  EXPECT_FLOAT_EQ(stat.totsb, 1000.f);
  EXPECT_FLOAT_EQ(stat.urb, 4.f);
  EXPECT_FLOAT_EQ(stat.totrb, 3.f);
}

TEST(AVMonitorData, RestartsFillTheirKindsHeadAndOtherTextsAreDropped) {
  meetingcore::AVMonitorData data(nullptr);
  Feed(&data, R"({title:"acrst", duid:"7", mID:"0"})");
  Feed(&data, R"({title:"vcrst", mID:"1"})");
  Feed(&data, R"({title:"unknown", mID:"9", srs:1})");
  // An object wrapped in an array is not taken apart, although its content alone would be a valid
  // capture text.
  Feed(&data, R"([{title:"aci", srs:1}])");
  for (const char* broken : {"{\"title\":\"aci\",\"srs\":", "", "null", "{\"title\":5,\"srs\":3}"})
    data.OnMonitorData(broken, nullptr, nullptr);
  data.OnMonitorData(nullptr, nullptr, nullptr);
  EXPECT_EQ(data.GetAudioRestartStat().duid, "7");
  EXPECT_EQ(data.GetAudioRestartStat().mediaType, 1);
  EXPECT_EQ(data.GetVideoRestartStat().mediaId, "1");
  EXPECT_EQ(data.GetVideoRestartStat().mediaType, 2);
  // Several of the dropped texts carry an srs of 1 or 3, so 0 shows that none of them reached the
  // capture record.
  EXPECT_EQ(data.GetAudioCaptureStat().srs, 0);
}

TEST(AVMonitorData, DeeplyNestedTextsAreDroppedWithoutExhaustingTheStack) {
  meetingcore::AVMonitorData data(nullptr);
  // The text is well-formed JSON, 200000 arrays deep, so depth is the sole reason to drop it. A
  // parser that called itself once per level could run out of stack here, and coming back from the
  // call is what the test checks.
  const std::string deep = "{\"title\":\"aci\",\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  data.OnMonitorData(deep.c_str(), nullptr, nullptr);
  SUCCEED();
}

// The type is asked of the monitor, which answers 3 here; with a null monitor it is 0.
TEST(AVMonitorData, TheNetworkTypeIsTheMonitorsAndZeroWithoutOne) {
  meetingcore::AVMonitorData none(nullptr);
  EXPECT_EQ(none.GetNetType(), 0);
  NetTypeMonitor monitor;
  meetingcore::AVMonitorData data(&monitor);
  EXPECT_EQ(data.GetNetType(), 3);
}

// The monitor thread keeps replacing the records readers copy: every copy is whole
// (its width and height come from one text) and no reader touches a freed record.
TEST(AVMonitorDataThreads, LookupsWhileTheMonitorThreadReplacesRecords) {
  meetingcore::AVMonitorData data(nullptr);
  // The texts are made before the thread starts, as running jq inside the loop would leave few
  // replacements to race with.
  const std::string small = Jq(R"({title:"vei", mID:"0", vw:640, vh:360, frmr:15})");
  const std::string large = Jq(R"({title:"vei", mID:"0", vw:1920, vh:1080, frmr:30})");
  const std::string qos = Jq(R"({title:"sqos", mt:2, mID:"0", pktlr:1, rtt:2, jitter:3})");
  const std::string recv = Jq(R"({title:"rqos", suid:"5", mt:2, mID:"0", frmr:9})");
  const std::string bitrate = Jq(R"({title:"nbr", usb:1, tsb:2})");
  // Fed before the thread exists, so the very first lookup already finds a record.
  data.OnMonitorData(small.c_str(), nullptr, nullptr);
  std::atomic<bool> stop{false};
  std::thread monitor([&] {
    for (int i = 0; i < 4000; ++i) {
      data.OnMonitorData((i % 2 ? large : small).c_str(), nullptr, nullptr);
      data.OnMonitorData(qos.c_str(), nullptr, nullptr);
      data.OnMonitorData(recv.c_str(), nullptr, nullptr);
      data.OnMonitorData(bitrate.c_str(), nullptr, nullptr);
    }
    stop = true;
  });
  int torn = 0, reads = 0;
  // The second condition guarantees one read even if the monitor thread finishes before this loop
  // begins.
  while (!stop || reads == 0) {
    const auto stat = data.FindVideoEncodeStat("0");
    ASSERT_TRUE(stat);
    // A width of 640 beside a height of 1080 would mean the copy mixed two texts.
    if (!((stat->vw == 640 && stat->vh == 360) || (stat->vw == 1920 && stat->vh == 1080))) ++torn;
    // The results are not looked at; these calls are here to copy records while the other thread
    // replaces them.
    data.FindSendQosStat(2, "0");
    data.FindRecvQosStat("5", 2, "0");
    data.GetNetBitrateStat();
    ++reads;
  }
  monitor.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace avdevicestest
