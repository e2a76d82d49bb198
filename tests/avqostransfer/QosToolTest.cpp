/*
 * Runs the qostool program as a user would and checks its exit codes, printed lines and output
 * files; one test instead writes packets with the library in process and gives them to the
 * printer. The short tests run a command, then compare its text or count its lines. The process
 * tests start the listening side first, wait for its log file to say it is ready, and only then
 * start the sender. Logs are read as plain text, so these tests rest on the exact wording of
 * qostool's lines. They also set CORVALINK_HOME to a temporary directory before any child starts,
 * since a child inherits the environment of its start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <regex>
#include <vector>
#include <string>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tools/qostool/QosPacketPrinter.h"

TEST(QosTool, DumpPrintsOneLinePerPacket) {
  const std::string data = std::string(CORVA_TEST_DATA) + "/qostool/";
  // Standard error is folded in here, so a stray warning also breaks the comparison with the
  // expected file.
  const std::string out = testsupport::ShellOutput(std::string("timeout 30 ") + QOSTOOL_PATH + " dump " + data +
                                                   "packets.hex 2>&1");
  EXPECT_EQ(out, testsupport::ReadFile(data + "packets.expected"));
  // Standard input works the same.
  EXPECT_EQ(testsupport::ShellOutput(std::string("timeout 30 ") + QOSTOOL_PATH + " dump < " + data + "packets.hex"),
            out);
}

// A field as long as a packet allows is printed whole, and a peer's text cannot break
// the one line a packet gets.
TEST(QosTool, DumpLinesCarryLongFieldsWholeOnOneLine) {
  // Declared before the writer, which keeps a plain pointer to it, so the sink is destroyed last.
  // Its headroom is 0, so the recorded bytes start at the packet's first byte.
  qostest::RecordingSink sink;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  avqos_transfer::QosDelayMsg delay;
  // The last four characters are a newline, a double quote, a backslash and DEL. Each must come
  // out as a \x escape: raw, the newline would split the line and the quote would end the text
  // field early.
  delay.text = std::string(600, 'x') + "\n\"\\\x7f";
  // 65535 is the largest 16-bit value, so each hop also takes the most digits it can.
  delay.hopRtts.assign(100, 65535);
  writer.WriteDelayMsg(delay, 0, 0);

  bitrate_controller::TransportFeedback report;
  report.SetBase(1, 0);
  // Packet 1 arrives 1000 after the base time of 0 and each later one 1000 after its predecessor.
  // In the report's delta unit of 250 that is 4 for each of the 400 packets, the first included.
  for (uint16_t seq = 1; seq <= 400; ++seq) ASSERT_TRUE(report.AddReceivedPacket(seq, seq * 1000));
  std::vector<uint8_t> body(1024);
  uint32_t position = 0;
  // Serialize moves position from 0 to the end of what it wrote, so from here on it is the body's
  // length, used for the write and for the expected len= below.
  ASSERT_TRUE(report.Serialize(body.data(), &position, static_cast<uint32_t>(body.size())));
  writer.WriteTransportFeedback(body.data(), position, 0, 0);
  // Stops the test before sent[0] and sent[1] are read. The sink keeps the order of writing: the
  // delay message, then the feedback.
  ASSERT_EQ(sink.sent.size(), 2u);

  qostool::QosPacketPrinter printer;
  const auto& delayPacket = sink.sent[0].bytes;
  const std::string delayLine =
      printer.Describe(delayPacket.data(), static_cast<uint32_t>(delayPacket.size()), 0, 0);
  std::string hops;
  for (int i = 0; i < 100; ++i) hops += i ? ",65535" : "65535";
  // Only the text and the hops were set on the message; the other fields are expected to print as
  // 0.
  EXPECT_EQ(delayLine, "type=3 sub=9 Delay hop=0 ts=0 bufferDelay=0 last=0 hops=[" + hops + "] text=\"" +
                           std::string(600, 'x') + "\\x0a\\x22\\x5c\\x7f\" [0, 0]");

  const auto& feedbackPacket = sink.sent[1].bytes;
  const std::string feedbackLine =
      printer.Describe(feedbackPacket.data(), static_cast<uint32_t>(feedbackPacket.size()), 0, 0);
  std::string statuses;
  std::string deltas;
  for (int i = 0; i < 400; ++i) {
    statuses += i ? ",1" : "1";
    deltas += i ? ",4" : "4";
  }
  // All 400 statuses and deltas are spelled out, so a printer that shortens a long list fails
  // here.
  EXPECT_EQ(feedbackLine, "type=3 sub=6 TransportFeedback len=" + std::to_string(position) +
                              " base=1 count=400 reftime=0 fbcount=0 statuses=" + statuses + " deltas=" + deltas +
                              " [0, 0]");
}

TEST(QosTool, FecEncodeThenDecodeFromAnyKPacketsOfEachGroup) {
  testsupport::TempDir dir;
  const std::string tool = std::string("timeout 30 ") + QOSTOOL_PATH;
  // 10007 bytes are 8 full groups of 1200 and 407 bytes more, so the last group is only partly
  // filled and the decoder has to give back the exact length without padding. In these expressions
  // / binds tighter than +, so the path is built before it is appended to the command.
  ASSERT_EQ(testsupport::Shell("head -c 10007 /dev/urandom > " + dir / "in.bin"), 0);
  ASSERT_EQ(testsupport::Shell("mkdir " + dir / "packets"), 0);
  // With k = 4 and n = 7 a group has four data packets, p00 to p03, and three repairs, p04 to p06.
  ASSERT_EQ(testsupport::Shell(tool + " fec encode --k 4 --n 7 --size 300 " + dir / "in.bin " + dir / "packets >/dev/null"), 0);
  // 10,007 bytes: 9 groups of 4 x 300; every group loses three packets, data and repair.
  ASSERT_EQ(testsupport::Shell("cd " + dir / "packets" + " && rm g*.p00 g*.p02 g*.p05"), 0);
  // Each group keeps p01, p03, p04 and p06, exactly the four it needs. Only the lost data packets
  // p00 and p02 count as rebuilt, so 9 groups give 18; the lost repair p05 does not count.
  ASSERT_EQ(testsupport::ShellOutput(tool + " fec decode " + dir / "packets " + dir / "out.bin"),
            "10007 bytes from 9 groups, 18 packets rebuilt from repairs\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "out.bin"), testsupport::ReadFile(dir / "in.bin"));
  // One more lost packet in one group is one too many.
  ASSERT_EQ(testsupport::Shell("rm " + dir / "packets/g000003.p01"), 0);
  // Group 3 now has only p03, p04 and p06, three packets for four unknown frames, so decoding must
  // end with a nonzero status and not write a damaged file as a success.
  EXPECT_NE(testsupport::Shell(tool + " fec decode " + dir / "packets " + dir / "out2.bin 2>/dev/null"), 0);
}

TEST(QosTool, FecSimPrintsOneLinePerSimulatedSecondAndRepeatsItselfForOneSeed) {
  const std::string tool = std::string("timeout 60 ") + QOSTOOL_PATH + " fecsim ";
  // No loss: nothing to rebuild, the start shape of 20 ms audio frames throughout.
  std::string clean;
  for (int t = 1; t <= 3; ++t) {
    clean += "t=" + std::to_string(t) + " before=0% after=0% rebuilt=0 k=11 r=9 framelen=160\n";
  }
  EXPECT_EQ(testsupport::ShellOutput(tool + "--loss 0 --burst 1 --seconds 3"), clean);

  // Loss within what repair covers is all rebuilt; with NACK on and a short round trip
  // the group size is 4.
  for (const std::string args : {"--loss 5 --burst 1.5 --seconds 20 --seed 3",
                                 "--loss 10 --burst 2 --nack --rtt 40 --seconds 20 --seed 3"}) {
    SCOPED_TRACE(args);
    const std::string out = testsupport::ShellOutput(tool + args);
    // Runs the whole simulation a second time; the same seed must give the same text to the last
    // byte.
    EXPECT_EQ(out, testsupport::ShellOutput(tool + args));
    size_t lines = 0, rebuilt = 0, repaired = 0;
    // Each match is one printed second. Adding 8 steps over "rebuilt=", and stoul then reads
    // digits up to the next space.
    for (size_t at = 0; (at = out.find("rebuilt=", at)) != std::string::npos; ++lines) {
      at += 8;
      rebuilt += std::stoul(out.substr(at));
    }
    // The spaces and the percent sign are part of the search, so a value such as 0.5% or 10% is
    // not taken for 0%.
    for (size_t at = 0; (at = out.find(" after=0% ", at)) != std::string::npos; ++at) ++repaired;
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(repaired, 20u);
    // Without this, a run in which nothing was lost would also show after=0% on every line and
    // pass.
    EXPECT_GT(rebuilt, 10u);
    if (args.find("--nack") != std::string::npos) {
      EXPECT_NE(out.find("k=4 "), std::string::npos);
    }
  }
  EXPECT_NE(testsupport::Shell(tool + "--loss 5 --seconds 3 >/dev/null 2>&1"), 0);  // no --burst
  // A loss of 100 percent is refused even with every other argument in place.
  EXPECT_NE(testsupport::Shell(tool + "--loss 100 --burst 1 --seconds 3 >/dev/null 2>&1"), 0);
}

TEST(QosTool, V1BwePrintsTheEstimatorEvery100MsAndRepeatsItselfForOneSeed) {
  const std::string tool = std::string("timeout 60 ") + QOSTOOL_PATH + " v1bwe ";
  // The capacity is a list of rate:seconds steps: 2000 for 3 seconds, then 1000 for 3 seconds, 6
  // seconds in all.
  const std::string args = "--capacity 2000:3,1000:3 --rtt 40 --loss 5 --probe --seed 4";
  const std::string out = testsupport::ShellOutput(tool + args);
  EXPECT_EQ(out, testsupport::ShellOutput(tool + args));
  // rfind with start position 0 can match only at the very beginning, so this checks that the
  // output starts with the header and the row for time 0.
  EXPECT_EQ(out.rfind("time_ms capacity_kbps state status1 status2 status3 status4 send_kbps probe_kbps resends "
                      "requests tlayers queue_ms fbloss\n0 2000 1 1 1 1 1 0 0 ",
                      0),
            0u);
  // One header line and 61 rows: 0, 100, 200 and so on up to and including 6000.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 62);  // 0 to 6000 ms
  // The row at exactly 3000 ms already shows the second capacity, so a step begins on its
  // boundary.
  EXPECT_NE(out.find("\n3000 1000 "), std::string::npos);
  // In order: no --loss, a capacity of zero, a loss above 100, and --seed without its value.
  for (const char* bad : {"--capacity 2000 --rtt 40", "--capacity 0 --rtt 40 --loss 0", "--capacity 2000 --rtt 40 --loss 101",
                          "--capacity 2000 --rtt 40 --loss 0 --seed"}) {
    EXPECT_NE(testsupport::Shell(tool + bad + " >/dev/null 2>&1"), 0) << bad;
  }
}

// Two processes: qostool recv, then qostool send to it over each transport, with the
// layered source's base layer or an Annex-B file (ffmpeg's, with access-unit delimiters).
// Three processes and a relay: qostool relay, two qostool recv --from it, then qostool
// send of a first-generation file stream to it; both receivers get the video whole, its
// last frame included, and the relay prints its receivers and the upstream State each second.
TEST(QosTool, RelayForwardsOneSourceToTwoReceivers) {
  testsupport::TempDir dir;
  setenv("CORVALINK_HOME", (dir / "home").c_str(), 1);
  const std::string clip = dir / "clip.h264";
  // 25 frames a second for 10 seconds make the 250 frames that the sender and both receivers must
  // report below.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25"
                               " -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -x264-params aud=1 -f h264 " +
                               clip),
            0);
  const std::string port = std::to_string(testsupport::FreePort());
  testsupport::ChildProcess relay({QOSTOOL_PATH, "relay", "--port", port}, dir / "relay.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "relay.out", "relaying on port", 20000));
  std::vector<std::unique_ptr<testsupport::ChildProcess>> receivers;
  for (const char* name : {"a", "b"}) {
    const std::string out = dir / name;
    ASSERT_EQ(testsupport::Shell("mkdir -p " + out), 0);
    receivers.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{QOSTOOL_PATH, "recv", "--from", "127.0.0.1:" + port, "--out", out, "--generation",
                                 "0"},
        out + ".recv"));
  }
  // Both streams of both receivers said hello.
  const auto added = [&] {
    // The log is read afresh on each call, as the relay is still writing to it.
    const std::string text = testsupport::ReadFile(dir / "relay.out");
    size_t count = 0;
    for (size_t at = text.find("] added"); at != std::string::npos; at = text.find("] added", at + 1)) ++count;
    return count;
  };
  // The byte \x01 is not expected in the log, so this wait serves as a pause of up to 50 ms
  // between counts; 400 rounds make about 20 seconds.
  for (int i = 0; i < 400 && added() < 4; ++i) testsupport::WaitForFileText(dir / "relay.out", "\x01", 50);
  // The sender may start only once all four streams are registered, because each receiver must get
  // the clip from its first frame.
  ASSERT_EQ(added(), 4u) << testsupport::ReadFile(dir / "relay.out");
  // Blocks until the sender has exited, so its whole output is at hand for the checks that follow.
  const std::string sent = testsupport::ShellOutput(std::string("timeout 60 ") + QOSTOOL_PATH + " send --to 127.0.0.1:" +
                                                    port + " --video " + clip +
                                                    " --audio-frames 100 --transport udp --generation 0 2>&1");
  EXPECT_NE(sent.find("sent 250 video frames, 100 audio frames"), std::string::npos) << sent;
  EXPECT_NE(sent.find("video state: loss="), std::string::npos) << sent;
  // The receivers end once no data came for a while.
  for (auto& receiver : receivers) EXPECT_EQ(receiver->Wait(30000), 0);
  // The relay is stopped only after both receivers have ended by themselves, and SIGTERM must lead
  // to an orderly exit with status 0.
  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(10000), 0);
  // The stream's last frame leaves the sender once no frame followed it: all 250 arrive.
  for (const char* name : {"a", "b"}) {
    SCOPED_TRACE(name);
    const std::string received = testsupport::ReadFile(dir / (std::string(name) + ".recv"));
    EXPECT_NE(received.find("connected to 127.0.0.1:" + port), std::string::npos) << received;
    EXPECT_NE(received.find("delivered 250 video frames, 100 audio frames;"), std::string::npos) << received;
    // At this log level ffmpeg prints only errors, so empty output means that the whole file
    // decoded without one.
    EXPECT_EQ(testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -v error -i " + dir / name +
                                       "/layer0.h264 -f null - 2>&1"),
              "");
  }
  const std::string lines = testsupport::ReadFile(dir / "relay.out");
  // The newlines at both ends make the pattern cover a whole line, so an extra or missing field
  // fails. One matching line anywhere in the log is enough.
  EXPECT_TRUE(std::regex_search(lines, std::regex(R"(\n[0-9]+s video receiver \[[0-9]+,[0-9]+\] r=1 rscale=0\.[0-9]{3} )"
                                                  R"(verdict=[01] remb=([0-9]+|none) media=[0-9]+\n)")))
      << lines;
  // A receiver stops its congestion feedback after its ninth State; when the source
  // starts late on a loaded machine, one receiver may have stopped already (bc=1).
  EXPECT_TRUE(std::regex_search(lines, std::regex(R"(\n[0-9]+s video upstream \[[0-9]+,[0-9]+\] loss=0 fecloss=0 bc=[12] )"
                                                  R"(bovr=0 bplr=0 rtt=[0-9]+ remb=([0-9]+|none)\n)")))
      << lines;
  EXPECT_EQ(testsupport::Shell(std::string(QOSTOOL_PATH) + " relay --port 0 >/dev/null 2>&1"), 2);
  unsetenv("CORVALINK_HOME");
}

TEST(QosTool, SendAndRecvCarryVideoAndAudioOverEachTransport) {
  testsupport::TempDir dir;
  setenv("CORVALINK_HOME", (dir / "home").c_str(), 1);
  const std::string clip = dir / "clip.h264";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25"
                               " -t 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -x264-params aud=1 -f h264 " +
                               clip),
            0);
  struct Case {
    const char* transport;
    std::string video;
  } cases[] = {{"tcp", "layered"}, {"udp", clip}, {"kcp", "layered"}};
  // Each transport gets its own output directory, port and receiver process, so nothing from one
  // case can satisfy the checks of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transport + std::string(" ") + c.video);
    const std::string out = dir / c.transport;
    ASSERT_EQ(testsupport::Shell("mkdir -p " + out), 0);
    const std::string port = std::to_string(testsupport::FreePort());
    testsupport::ChildProcess receiver({QOSTOOL_PATH, "recv", "--port", port, "--out", out}, out + ".recv");
    // The sender connects once, right after this, so the port must be open by then.
    ASSERT_TRUE(testsupport::WaitForFileText(out + ".recv", "listening on port", 20000));
    const std::string sent = testsupport::ShellOutput(
        std::string("timeout 60 ") + QOSTOOL_PATH + " send --to 127.0.0.1:" + port + " --video " + c.video +
        " --audio-frames 50 --transport " + c.transport + " --seconds 3 --spatial 1 2>&1");
    EXPECT_NE(sent.find("encoder information acknowledged\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("video state: loss="), std::string::npos) << sent;
    // The receiver ends when the sender's sessions close.
    EXPECT_EQ(receiver.Wait(20000), 0);
    // Read after the receiver has exited, when its closing summary is in the file.
    const std::string received = testsupport::ReadFile(out + ".recv");
    EXPECT_NE(received.find("encoder information received, window sizes acknowledged"), std::string::npos)
        << received;
    EXPECT_NE(received.find("out State seq="), std::string::npos) << received;
    EXPECT_NE(received.find("out V1RecvInfoFeedback"), std::string::npos) << received;
    // Only the audio count is fixed. Video is judged by an error-free decode and a minimum file
    // size, not by a number of frames.
    EXPECT_NE(received.find(", 50 audio frames;"), std::string::npos) << received;
    EXPECT_EQ(testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -v error -i " + out + "/layer0.h264 -f null - 2>&1"),
              "");
    EXPECT_GT(testsupport::ReadFile(out + "/layer0.h264").size(), 1000u);
  }
  // The address has no port, which must end with status 2, not just any failure.
  EXPECT_EQ(testsupport::Shell(std::string(QOSTOOL_PATH) + " send --to 127.0.0.1 --video layered --transport udp "
                                                           ">/dev/null 2>&1"),
            2);
  EXPECT_EQ(testsupport::Shell(std::string(QOSTOOL_PATH) + " recv --port 1 >/dev/null 2>&1"), 2);
  unsetenv("CORVALINK_HOME");
}

namespace {

// The relay's last line for the receiver on session `session` at or after second `from`:
// (second, media packets of that second), or (-1, 0) when none.
std::pair<int, int> FirstReceiverLine(const std::string& lines, uint32_t session, int from,
                                      const std::function<bool(int media)>& wanted) {
  // Captures the second, the session and the media count. [^\n]* keeps a match within one line,
  // and the match stops before the line's own newline, which the next match needs as its start.
  const std::regex line(R"((?:^|\n)([0-9]+)s video v1 receiver \[[0-9]+,([0-9]+)\] [^\n]* media=([0-9]+))");
  for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line); it != std::sregex_iterator(); ++it) {
    const int second = std::stoi((*it)[1]);
    if (second < from || std::stoul((*it)[2]) != session) continue;
    const int media = std::stoi((*it)[3]);
    // Lines are tried in the order printed, and the first one accepted ends the search. With
    // session 12 and from 5, a line of second 7 with media=40 gives (7, 40) if the caller wants
    // media above 0.
    if (wanted(media)) return {second, media};
  }
  // The pattern reads digits only, so -1 can never be a printed second, and callers test first >=
  // 0 for a match.
  return {-1, 0};
}

// The last second the relay printed.
int LastSecond(const std::string& lines) {
  const std::regex line(R"((?:^|\n)([0-9]+)s )");
  int last = 0;
  for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line); it != std::sregex_iterator(); ++it) {
    // Stays 0 when no line starts with a second.
    last = std::max(last, std::stoi((*it)[1]));
  }
  return last;
}

}  // namespace

// A receiver killed with SIGKILL sends no more reports: within 6 s the relay sends it no
// more media and tells the source only the windows of the receivers left.
TEST(QosTool, AKilledReceiverStopsGettingMediaAndLeavesTheSourcesWindow) {
  testsupport::TempDir dir;
  setenv("CORVALINK_HOME", (dir / "home").c_str(), 1);
  const std::string port = std::to_string(testsupport::FreePort());
  testsupport::ChildProcess relay({QOSTOOL_PATH, "relay", "--port", port}, dir / "relay.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "relay.out", "relaying on port", 20000));
  std::vector<std::unique_ptr<testsupport::ChildProcess>> receivers;
  // The receiver with the larger window is the one killed later. Its loss must shrink the source's
  // window from 640x360 to 320x180; killing the smaller one would leave nothing to see.
  const char* windows[] = {"640x360", "320x180"};
  for (int i = 0; i < 2; ++i) {
    const std::string out = dir / ("r" + std::to_string(i));
    ASSERT_EQ(testsupport::Shell("mkdir -p " + out), 0);
    receivers.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{QOSTOOL_PATH, "recv", "--from", "127.0.0.1:" + port, "--out", out, "--generation",
                                 "1", "--window", windows[i]},
        out + ".recv"));
    // Waiting here makes the receivers join one after the other, so that sessions[0] below belongs
    // to receiver 0, the one to be killed.
    ASSERT_TRUE(testsupport::WaitForFileText(out + ".recv", "connected to", 20000));
  }
  const std::regex added(R"(video receiver \[[0-9]+,([0-9]+)\] added)");
  std::vector<uint32_t> sessions;
  for (int i = 0; i < 400 && sessions.size() < 2; ++i) {
    testsupport::WaitForFileText(dir / "relay.out", "\x01", 50);
    const std::string text = testsupport::ReadFile(dir / "relay.out");
    // Each round parses the whole log again, so earlier finds are dropped first or they would be
    // counted twice.
    sessions.clear();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), added); it != std::sregex_iterator(); ++it) {
      sessions.push_back(uint32_t(std::stoul((*it)[1])));
    }
  }
  ASSERT_EQ(sessions.size(), 2u) << testsupport::ReadFile(dir / "relay.out");
  // The 16 seconds of video have to outlast the wait after the kill, or the surviving receiver
  // would have no media left to show.
  testsupport::ChildProcess sender({QOSTOOL_PATH, "send", "--to", "127.0.0.1:" + port, "--video", "layered",
                                    "--transport", "udp", "--seconds", "16", "--spatial", "2", "--generation", "1"},
                                   dir / "send.out");
  // Shows that the larger window reached the source, so its absence later is a real change.
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "relay.out", "window=640x360", 20000))
      << testsupport::ReadFile(dir / "relay.out");
  // Both get media before the kill.
  const std::string before = testsupport::ReadFile(dir / "relay.out");
  ASSERT_GE(FirstReceiverLine(before, sessions[0], 0, [](int media) { return media > 0; }).first, 0) << before;
  ASSERT_GE(FirstReceiverLine(before, sessions[1], 0, [](int media) { return media > 0; }).first, 0) << before;

  // Taken from the log read before the kill, so it can be a little early but not late. The limits
  // below are counted from it.
  const int killedAt = LastSecond(before);
  ASSERT_TRUE(receivers[0]->Signal(SIGKILL));
  // If the kill falls at second 3, this waits for the line of second 11, by which time the seconds
  // up to 10 that the checks rely on have been printed.
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "relay.out", std::to_string(killedAt + 8) + "s video", 20000));
  const std::string after = testsupport::ReadFile(dir / "relay.out");
  // Printed seconds can lag the kill by one; a closed session has no line at all.
  const auto stopped = FirstReceiverLine(after, sessions[0], killedAt, [](int media) { return media == 0; });
  // There are two valid outcomes: lines that go on with media=0, or a session that the relay has
  // closed. The limit of 7 is the 6 seconds allowed plus the one second of lag.
  if (stopped.first >= 0) {
    EXPECT_LE(stopped.first, killedAt + 7) << after;
    // From then on nothing more went to it.
    EXPECT_EQ(FirstReceiverLine(after, sessions[0], stopped.first, [](int media) { return media > 0; }).first, -1)
        << after;
  } else {
    EXPECT_NE(after.find("[" + std::to_string(sessions[0]) + "] closed"), std::string::npos) << after;
  }
  EXPECT_GE(FirstReceiverLine(after, sessions[1], killedAt + 7, [](int media) { return media > 0; }).first, 0)
      << "the other receiver keeps its media\n" << after;
  const std::regex window(R"((?:^|\n)([0-9]+)s video v1 upstream [^\n]* window=([0-9]+x[0-9]+))");
  std::string lastWindow;
  for (auto it = std::sregex_iterator(after.begin(), after.end(), window); it != std::sregex_iterator(); ++it) {
    // Later lines overwrite earlier ones, so the last window printed counts. With no line this
    // late the string stays empty and the check below fails.
    if (std::stoi((*it)[1]) >= killedAt + 7) lastWindow = (*it)[2];
  }
  EXPECT_EQ(lastWindow, "320x180") << "the source's window follows the receiver left\n" << after;
  // The sender may still be streaming or already done, so its exit status is not checked; only the
  // relay must end with 0.
  sender.Signal(SIGTERM);
  sender.Wait(20000);
  receivers[1]->Signal(SIGTERM);
  receivers[1]->Wait(10000);
  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(10000), 0);
  unsetenv("CORVALINK_HOME");
}
