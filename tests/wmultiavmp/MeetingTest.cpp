// A meeting in two processes: `avmptool meeting` A publishes audio and an H.264 clip,
// `avmptool meeting` B subscribes to both. Each process starts the framework and makes
// its component by class id. This process plays the platform: nginx answers the
// access-point query, the fake access point logs both in and sends the streams to the
// fake stream server, and a second stream server stands by for a dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeAccessPoint.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace {

using avmptest::WaitFor;

constexpr int kWaitMs = 30000;

// The md5 of each decoded frame, in order; empty when ffmpeg cannot read the file.
std::vector<std::string> DecodedFrameMd5s(const std::string& file) {
  std::istringstream all(
      testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -loglevel error -i " + file + " -f framemd5 - 2>&1"));
  std::vector<std::string> hashes;
  for (std::string line; std::getline(all, line);) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

// Whether `part` runs in `loop` played round and round from some frame on.
bool RunsInClipLoop(const std::vector<std::string>& part, const std::vector<std::string>& loop) {
  if (loop.empty() || part.empty()) return false;
  for (size_t start = 0; start < loop.size(); ++start) {
    bool all = true;
    for (size_t i = 0; i < part.size() && all; ++i) all = part[i] == loop[(start + i) % loop.size()];
    if (all) return true;
  }
  return false;
}

size_t TextCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The numbers of the last "recv audio N first F last L missing M video V" line.
struct Received {
  size_t audio = 0, missing = 0, video = 0;
  bool seen = false;
};
Received LastReception(const std::string& output) {
  Received out;
  const size_t at = output.rfind("recv audio ");
  if (at == std::string::npos) return out;
  unsigned first = 0, last = 0;
  out.seen = std::sscanf(output.c_str() + at, "recv audio %zu first %u last %u missing %zu video %zu", &out.audio,
                         &first, &last, &out.missing, &out.video) == 5;
  return out;
}

std::string StreamText(int id, const std::string& stream, int mediaType, const std::string& server,
                   const std::string& extra) {
  return R"({"business":"SS","id":)" + std::to_string(id) + R"(,"stream_id":")" + stream +
         R"(","stream_server":")" + server + R"(","media_id":"0","media_type":)" + std::to_string(mediaType) +
         R"(,"user_id":"A")" + extra + "}";
}

// The parameter: the stream servers relay video through a QoS server wrapper instead of
// forwarding its bytes.
class MeetingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    clip = dir / "clip.h264";
    const std::string make =
        "timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264 "
        "-preset veryfast -bf 0 -pix_fmt yuv420p -g 25 -x264-params aud=1 -f h264 " + clip;
    if (testsupport::Shell(make) != 0) GTEST_SKIP() << "ffmpeg could not make the clip";
    ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
    for (auto& server : servers) server->SetRelayMode(GetParam());
    ASSERT_NE(streamPort = servers[0]->Listen("tcp"), 0);
    ASSERT_NE(secondPort = servers[1]->Listen("tcp"), 0);
    StartAccessPoint(0);
    nginx.SetAnswer("cp", R"({"code":0,"result":"TCP:127.0.0.1:)" + std::to_string(cpPort) + R"(;"})");
  }

  // The platform's answers: A's group join sends A's two streams to the first stream
  // server; B's subscriptions are answered with the same streams.
  void StartAccessPoint(uint16_t port) {
    cp = std::make_unique<testsupport::FakeAccessPoint>(testsupport::Framework());
    const std::string server = streamLink.empty() ? Link(streamPort) : streamLink;
    testsupport::AccessPointScript script;
    const std::string joinA = R"("id":14100,"group_id":"GA")";
    script.replies = {
        {joinA, R"({"business":"GS","id":14101,"result":0})"},
        {joinA, StreamText(18000, "sa", 1, server, R"(,"send":1,"publish_token":"pa")")},
        {joinA, StreamText(18000, "sv", 2, server, R"(,"send":1,"publish_token":"pv")")},
        {R"("id":18002,"group_id":"GB","user_id":"A","media_type":1)",
         StreamText(18003, "sa", 1, server, R"(,"recv":1,"result":0,"subscribe_token":"ta")")},
        {R"("id":18002,"group_id":"GB","user_id":"A","media_type":2)",
         StreamText(18003, "sv", 2, server, R"(,"recv":1,"result":0,"subscribe_token":"tv")")},
    };
    cp->SetScript(script);
    cpPort = cp->Listen(port);
    ASSERT_NE(cpPort, 0);
  }

  static std::string Link(uint16_t port) { return "TCP:127.0.0.1:" + std::to_string(port) + ";"; }

  std::unique_ptr<testsupport::ChildProcess> Meeting(const std::string& user, std::vector<std::string> extra) {
    const std::string home = dir / ("home-" + user);
    testsupport::Shell("mkdir -p " + home + "/Documents");
    std::vector<std::string> args{"/usr/bin/env", "HOME=" + home, "CORVALINK_HOME=" + home,
                                  "XDG_CONFIG_HOME=" + home + "/.config", AVMPTOOL_PATH, "meeting",
                                  "--jwp", nginx.HttpsUrl("/cp/server/address"), "--ca", nginx.CaFile(),
                                  "--app", "app", "--token", "tok", "--user", user};
    args.insert(args.end(), extra.begin(), extra.end());
    auto process = std::make_unique<testsupport::ChildProcess>(args, dir / (user + ".txt"));
    EXPECT_TRUE(process->Started());
    return process;
  }
  std::string Output(const std::string& user) { return testsupport::ReadFile(dir / (user + ".txt")); }

  // Waits until B's reception has grown by `audio` frames and `video` samples.
  bool ReceptionGrows(size_t audio, size_t video) {
    const Received from = LastReception(Output("B"));
    return WaitFor(
        [&] {
          const Received now = LastReception(Output("B"));
          return now.audio >= from.audio + audio && now.video >= from.video + video;
        },
        kWaitMs);
  }

  testsupport::TempDir dir;
  std::string clip;
  testsupport::NginxServer nginx;
  std::unique_ptr<testsupport::FakeStreamServer> servers[2] = {
      std::make_unique<testsupport::FakeStreamServer>(testsupport::Framework(), 1, SESSION_SECURITY_NONE),
      std::make_unique<testsupport::FakeStreamServer>(testsupport::Framework(), 1, SESSION_SECURITY_NONE)};
  uint16_t streamPort = 0;
  std::string streamLink;  // where the access point sends the streams; empty: streamPort
  uint16_t secondPort = 0;
  std::unique_ptr<testsupport::FakeAccessPoint> cp;
  uint16_t cpPort = 0;
};

TEST_P(MeetingTest, TwoProcessesMeetFollowADispatchAndComeBackAfterARestart) {
  auto a = Meeting("A", {"--group", "GA", "--publish", "audio,video", "--video", clip});
  ASSERT_TRUE(cp->WaitForCount(R"("id":10000)", 1, kWaitMs)) << Output("A");
  const std::string videoOut = dir / "b.h264";
  auto b = Meeting("B", {"--group", "GB", "--subscribe", "A:1:0,A:2:0", "--video-out", videoOut});

  // Both streams flow: every audio frame arrives, the video decodes as the clip.
  ASSERT_TRUE(WaitFor([&] { return LastReception(Output("B")).video >= 60; }, kWaitMs)) << Output("B");
  const Received steady = LastReception(Output("B"));
  EXPECT_GT(steady.audio, 100u);
  EXPECT_EQ(steady.missing, 0u) << Output("B");
  const std::vector<std::string> sent = DecodedFrameMd5s(clip);
  const std::vector<std::string> got = DecodedFrameMd5s(videoOut);
  ASSERT_EQ(sent.size(), 50u);
  EXPECT_GE(got.size(), 25u);
  EXPECT_TRUE(RunsInClipLoop(got, sent)) << got.size() << " frames received";
  if (GetParam()) {
    // The video went through the relay, not around it.
    std::set<uint16_t> videoPublishers;
    for (const auto& login : servers[0]->Logins())
      if (login.publisher && login.streamId == "sv") videoPublishers.insert(login.sessionId);
    ASSERT_FALSE(videoPublishers.empty());
    size_t around = 0;
    for (const auto& forward : servers[0]->Forwards()) around += videoPublishers.count(forward.from);
    EXPECT_EQ(around, 0u);
  }

  // Each second a registered sink gets the monitor texts.
  ASSERT_TRUE(WaitFor([&] { return TextCount(Output("B"), R"("title":"rqos")") >= 3; }, kWaitMs)) << Output("B");
  EXPECT_GE(TextCount(Output("B"), R"("title":"nbr")"), 2u);
  ASSERT_TRUE(WaitFor([&] { return TextCount(Output("A"), R"("title":"sqos")") >= 3; }, kWaitMs)) << Output("A");
  EXPECT_GE(TextCount(Output("A"), R"("title":"vei")"), 2u);
  EXPECT_GE(TextCount(Output("A"), R"("title":"nbr")"), 2u);

  // The platform has each process's terminal report and B's first view of each stream.
  std::set<std::string> terminals;
  for (const std::string& text : cp->TextsWith(R"("msgType":1135)")) {
    const size_t at = text.find(R"("clientId":")");
    if (at != std::string::npos) terminals.insert(text.substr(at, text.find('"', at + 12) - at));
  }
  EXPECT_EQ(terminals.size(), 2u);
  for (const char* stream : {R"("streamId":"sa")", R"("streamId":"sv")"}) {
    EXPECT_TRUE(WaitFor(
        [&] {
          for (const std::string& text : cp->TextsWith(R"("msgType":1137)"))
            if (text.find(stream) != std::string::npos) return true;
          return false;
        },
        kWaitMs))
        << stream;
  }

  // The access point and the stream server stop and come back on their ports: both
  // streams return without anyone asking.
  cp.reset();
  servers[0].reset();
  servers[0] = std::make_unique<testsupport::FakeStreamServer>(testsupport::Framework(), 1, SESSION_SECURITY_NONE);
  servers[0]->SetRelayMode(GetParam());
  ASSERT_EQ(servers[0]->Listen("tcp", streamPort), streamPort);
  StartAccessPoint(cpPort);
  EXPECT_TRUE(cp->WaitForCount(R"("id":10000)", 2, kWaitMs));
  EXPECT_TRUE(ReceptionGrows(100, 50)) << Output("B");

  // A dispatch naming the second stream server moves B's video reception there.
  const std::string dispatch = R"({"business":"MDS","id":22000,"msg":{"msgType":1133,"msgSeq":77,"msgData":)"
                               R"({"streamId":"sv","toServer":")" + Link(secondPort) + R"("}}})";
  uint16_t sessionOfB = 0;
  for (const auto& received : cp->Server().Received()) {
    const std::string text(received.data.begin(), received.data.end());
    if (text.find(R"("id":14100,"group_id":"GB")") != std::string::npos) sessionOfB = received.sessionId;
  }
  ASSERT_NE(sessionOfB, 0);
  ASSERT_EQ(cp->Server().Send(sessionOfB, std::vector<uint8_t>(dispatch.begin(), dispatch.end())), S_OK);
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const auto& login : servers[1]->Logins())
          if (!login.publisher && login.streamId == "sv") return true;
        return false;
      },
      kWaitMs));
  EXPECT_TRUE(cp->WaitForCount(R"("msgType":1134,"msgSeq":77)", 1, kWaitMs));
}

// The stream server goes away and, while the publisher's sessions still try to reconnect
// to it, the platform names another: the publisher logs in there at once. Were it to wait
// for the old sessions to give up, nothing would bring it back after they close.
TEST_P(MeetingTest, APublisherSentElsewhereWhileItsSessionsReconnectLogsInThere) {
  if (GetParam()) GTEST_SKIP() << "the relay plays no part in the publisher's sessions";
  auto publishersAt = [](testsupport::FakeStreamServer& server) {
    std::set<std::string> streams;
    for (const auto& login : server.Logins())
      if (login.publisher) streams.insert(login.streamId);
    return streams.size();
  };
  // The streams go through a forwarder that goes with the server: its sockets close
  // without a word from the session layer, so the publisher's sessions reconnect.
  ASSERT_TRUE(servers[0]->FrontWithHold());
  streamLink = servers[0]->AddrLink();
  cp.reset();
  StartAccessPoint(0);
  nginx.SetAnswer("cp", R"({"code":0,"result":"TCP:127.0.0.1:)" + std::to_string(cpPort) + R"(;"})");
  auto a = Meeting("A", {"--group", "GA", "--publish", "audio,video", "--video", clip});
  ASSERT_TRUE(WaitFor([&] { return publishersAt(*servers[0]) == 2; }, kWaitMs)) << Output("A");

  servers[0].reset();
  const std::string logs = dir / "home-A/.local/share/Corvalink/work/log";
  ASSERT_TRUE(WaitFor(
      [&] { return TextCount(testsupport::ShellOutput("cat " + logs + "/*/*.log 2>/dev/null"), "OnSessionReconnecting") >= 2; },
      kWaitMs));

  uint16_t sessionOfA = 0;
  for (const auto& received : cp->Server().Received()) {
    const std::string text(received.data.begin(), received.data.end());
    if (text.find(R"("id":14100,"group_id":"GA")") != std::string::npos) sessionOfA = received.sessionId;
  }
  ASSERT_NE(sessionOfA, 0);
  for (const std::string& text : {StreamText(18000, "sa", 1, Link(secondPort), R"(,"send":1,"publish_token":"pa")"),
                                  StreamText(18000, "sv", 2, Link(secondPort), R"(,"send":1,"publish_token":"pv")")})
    ASSERT_EQ(cp->Server().Send(sessionOfA, std::vector<uint8_t>(text.begin(), text.end())), S_OK);
  EXPECT_TRUE(WaitFor([&] { return publishersAt(*servers[1]) == 2; }, kWaitMs)) << Output("A");
}

INSTANTIATE_TEST_SUITE_P(Streams, MeetingTest, ::testing::Values(false, true),
                         [](const auto& item) {
                           return std::string(item.param ? "Relayed" : "Forwarded");
                         });

}  // namespace
