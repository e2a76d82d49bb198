// A push server that never answers: the Kelpdesk program pushes to an address in a
// network namespace of the test whose firewall drops every SYN to the RTMP port, so the
// pusher's connect hangs. Ending the context (4104) must not hold the worker that answers
// the client's heartbeats, and a recording in the same program goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/kelpdesk/KelpdeskProcess.h"
#include "tests/support/NetNamespace.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

namespace {

using kelpdesktest::KelpdeskProcess;
using kelpdesktest::Reply;
namespace linkcmd = streammanager::linkcmd;
using namespace std::chrono_literals;

// A namespace on the far end of a veth link whose firewall drops SYNs to port 1935.
class SilentPeer {
 public:
  SilentPeer() {
    if (!m_ns.ok()) return;
    const int n = int(getpid() % 200) + 20;
    m_host = "kds" + std::to_string(getpid() % 100000);
    m_address = "10.91." + std::to_string(n) + ".2";
    const std::string near = "10.91." + std::to_string(n) + ".1/30";
    m_ok = testsupport::Shell("ip link add " + m_host + " type veth peer name kdpeer netns " + m_ns.name()) == 0 &&
           testsupport::Shell("ip addr add " + near + " dev " + m_host) == 0 &&
           testsupport::Shell("ip link set " + m_host + " up") == 0 && m_ns.Ip("addr add " + m_address + "/30 dev kdpeer") &&
           m_ns.Ip("link set kdpeer up") &&
           testsupport::Shell("ip netns exec " + m_ns.name() +
                              " nft -f - <<'EOF'\n"
                              "table inet silent {\n chain input {\n  type filter hook input priority 0;\n"
                              "  tcp dport 1935 tcp flags & (syn | ack) == syn drop\n }\n}\nEOF") == 0;
  }
  ~SilentPeer() {
    if (!m_host.empty()) testsupport::Shell("ip link del " + m_host + " 2>/dev/null");
  }
  bool ok() const { return m_ok; }
  std::string Url() const { return "rtmp://" + m_address + ":1935/live/silent"; }

 private:
  testsupport::NetNamespace m_ns;
  std::string m_host;
  std::string m_address;
  bool m_ok = false;
};

int RecordTime(KelpdeskProcess& kelpdesk) {
  const Reply reply = kelpdesk.Request(linkcmd::kRecordTime, {}, linkcmd::ReplyTo(linkcmd::kRecordTime));
  return reply.count("RecordTime") ? std::stoi(reply.at("RecordTime")) : -1;
}

TEST(SilentPushServer, EndingItsContextLeavesTheHeartbeatAndTheRecordingRunning) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  SilentPeer peer;
  ASSERT_TRUE(peer.ok());
  KelpdeskProcess kelpdesk;
  ASSERT_TRUE(kelpdesk.ok()) << testsupport::ReadFile(kelpdesk.dir() + "/out.txt");

  // A sound recording fed in real time from here on.
  meetingcore::ScreenRecordAudioWriter sound;
  ASSERT_TRUE(sound.Start(kelpdesk.client().port()));
  const std::string file = kelpdesk.dir() + "/meeting.mp4";
  ASSERT_EQ(kelpdesk
                .Request(linkcmd::kScreenRecord,
                         {{"Size", "68"},
                          {"HasVideo", "0"},
                          {"HasAudio", "1"},
                          {"AudioSampleRate", "16000"},
                          {"AudioChannels", "1"},
                          {"BitsPerSample", "16"},
                          {"AudioBitrate", "32000"},
                          {"MP4", "1"},
                          {"RecordPath", file}},
                         linkcmd::ReplyTo(linkcmd::kScreenRecord))
                .at("Result"),
            "0");
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    const std::vector<uint8_t> chunk(2048, 0x11);  // 64 ms of 16 kHz mono
    for (auto next = std::chrono::steady_clock::now(); feeding.load(); next += 64ms) {
      sound.Write(chunk.data(), uint32_t(chunk.size()));
      std::this_thread::sleep_until(next);
    }
  });

  // A push of the meeting's sound to the silent server.
  const Reply made = kelpdesk.Request(linkcmd::kCreateContext, {}, linkcmd::ReplyTo(linkcmd::kCreateContext));
  ASSERT_EQ(made.count("Result") ? made.at("Result") : "", "0");
  const std::string context = made.at("ContextID");
  const Reply input = kelpdesk.Request(linkcmd::kCreateInput,
                                       {{"ContextID", context}, {"UserID", "0"}, {"MediaType", "1"}, {"MediaID", "0"}},
                                       linkcmd::ReplyTo(linkcmd::kCreateInput));
  ASSERT_EQ(input.at("Result"), "0");
  const Reply out = kelpdesk.RequestBody("<cmd id=\"4103\"><ContextID val=\"" + context +
                                             "\"/><OutPutFrameRate val=\"25\"/><IsHaveAudioStream val=\"1\"/>"
                                             "<OutUrlList><OutUrl val=\"" + peer.Url() +
                                             "\"/></OutUrlList><AudioInputList><Input val=\"" +
                                             input.at("InputHandle") + "\"/></AudioInputList></cmd>",
                                         linkcmd::ReplyTo(linkcmd::kSetOutParam));
  ASSERT_EQ(out.count("Result") ? out.at("Result") : "", "0");
  ASSERT_TRUE(kelpdesk.LogHas("RTMP_SetupURL"));
  std::this_thread::sleep_for(500ms);  // the SYN is out and dropped

  const int before = RecordTime(kelpdesk);
  ASSERT_TRUE(kelpdesk.client().SendRequest(linkcmd::kDestroyContext, {{"ContextID", context}}));
  const auto sent = std::chrono::steady_clock::now();
  const Reply beat = kelpdesk.Request(linkcmd::kHeartbeat, {}, linkcmd::ReplyTo(linkcmd::kHeartbeat));
  const auto answered = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(beat.count("id") ? beat.at("id") : "", "4361");
  EXPECT_LT(answered, 1s) << "the heartbeat after the context's end waited "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms";
  EXPECT_TRUE(kelpdesk.LogHas("DeleteContextByHandle end."));

  // The recording goes on, and the program with it.
  std::this_thread::sleep_for(3s);
  const int after = RecordTime(kelpdesk);
  feeding.store(false);
  feeder.join();
  EXPECT_GE(after, before + 2) << "recorded " << before << " s, then " << after << " s";
  EXPECT_LT(kelpdesk.process().Wait(0), 0) << "Kelpdesk is still running";
}

}  // namespace
