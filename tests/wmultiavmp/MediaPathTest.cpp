// A sender and a receiver of each media type end to end, through the fake stream server
// over UDP, TCP and KCP sessions, in the direct and the access-point framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ImpairmentRelay.h"
#include "tests/support/LayeredVideoSource.h"
#include "tests/support/TempDir.h"
#include "tests/wmultiavmp/AvmpLogLines.h"
#include "tests/wmultiavmp/MediaPathFixture.h"
#include "tests/wmultiavmp/ProbeSession.h"
#include "tools/qostool/AnnexB.h"

namespace {

using avmptest::MediaPath;
using avmptest::PathCase;
using avmptest::WaitFor;
using Bytes = std::vector<uint8_t>;
using avmptest::kRenderId;

// Frames of 20 ms at a pace near real time, so no socket buffer overflows.
void PaceFrames(int index) {
  if (index % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Each item of delivered equals one of the originals, in their order: how many do.
size_t InOrder(const std::vector<Bytes>& delivered, const std::vector<Bytes>& originals) {
  size_t next = 0, matched = 0;
  for (const Bytes& d : delivered) {
    auto it = std::find(originals.begin() + long(next), originals.end(), d);
    if (it == originals.end()) continue;
    next = size_t(it - originals.begin()) + 1;
    ++matched;
  }
  return matched;
}

class MediaPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(path.executors.started);
    ASSERT_EQ(path.engines, S_OK);
    ASSERT_TRUE(path.Listen(GetParam().transport));
  }
  // Audio frames with the full header, numbered, 100 payload bytes each.
  static std::vector<Bytes> AudioFrames(uint32_t count) {
    std::vector<Bytes> frames;
    for (uint32_t n = 0; n < count; ++n) frames.push_back(testsupport::MakeAudioFrame(n, 2, 1, Bytes(100, uint8_t(n))));
    return frames;
  }
  void SendAudio(const std::vector<Bytes>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
      audioSource.Replay({frames[i]});
      PaceFrames(int(i));
    }
  }
  bool OpenAudio(const char* header) {
    path.config.Set("sonvix.trans.audioheader.v1", header);
    path.Open(GetParam(), 1);
    if (!path.sender->InitAudio(&audioSource) || !path.ConnectSender() || !path.ConnectReceiver()) return false;
    return path.BothLoggedIn() && WaitFor([&] { return audioSource.SinkCount() == 1; });
  }

  // The sources outlive the path: the sender lets go of them when it goes.
  testsupport::FakeAudioEncSource audioSource;
  testsupport::FakeVideoEncSource source;
  testsupport::FakeVncSource vncSource;
  MediaPath path;
};

TEST_P(MediaPathTest, AudioFramesWithTheFullHeaderArriveByteForByte) {
  ASSERT_TRUE(OpenAudio("true"));
  const auto frames = AudioFrames(100);
  SendAudio(frames);
  ASSERT_TRUE(WaitFor([&] { return path.audio.WrittenTo(kRenderId).size() >= frames.size(); }, 10000))
      << path.audio.WrittenTo(kRenderId).size();
  EXPECT_EQ(InOrder(path.audio.WrittenTo(kRenderId), frames), frames.size());
}

TEST_P(MediaPathTest, CompactAudioHeaderIsRestoredAtTheReceiver) {
  ASSERT_TRUE(OpenAudio("false"));
  avmptest::RecordingDataSink local;
  path.sender->SetDataSink(&local, 1);
  auto frames = AudioFrames(40);
  // Frames with a 2-byte extension: the compact header takes the end of the full one.
  for (size_t i = 0; i < frames.size(); i += 4) {
    frames[i][5] = uint8_t(frames[i][5] | (2 << 5));
    frames[i].insert(frames[i].begin() + 6, {0xE1, 0xE2});
  }
  SendAudio(frames);
  // The local sink gets every frame whole, its full header as the engine wrote it.
  ASSERT_TRUE(WaitFor([&] { return local.Data().size() >= frames.size(); }));
  EXPECT_EQ(local.Data(), frames);
  // What the receiver makes of the compact header: codec 2, bit 6, timestamp, 20 ms.
  std::vector<Bytes> expected;
  for (const Bytes& frame : frames) {
    const uint32_t extension = frame[5] >> 5;
    Bytes restored(frame.begin() + extension, frame.end());
    restored[0] = wmultiavmp::media_header::AudioCodecMode(2, uint32_t(frame.size() - 6 - extension), 20);
    restored[1] = 20;
    const uint64_t word = (uint64_t(frame[2]) | uint64_t(frame[3]) << 8 | uint64_t(frame[4]) << 16 |
                           uint64_t(frame[5]) << 24) & 0x7FFFFFF;
    for (int i = 0; i < 4; ++i) restored[2 + i] = uint8_t(word >> (8 * i));
    wmultiavmp::media_header::CompactToFullAudioHeader(restored.data());
    expected.push_back(restored);
  }
  ASSERT_TRUE(WaitFor([&] { return path.audio.WrittenTo(kRenderId).size() >= frames.size(); }, 10000));
  EXPECT_EQ(InOrder(path.audio.WrittenTo(kRenderId), expected), frames.size());
}

TEST_P(MediaPathTest, ScreenDataReachesTheViewerAndViewerDataComeBack) {
  if (!GetParam().accessPoint) GTEST_SKIP() << "screen data travel in the access-point framing";
  path.Open(GetParam(), 0);
  ASSERT_TRUE(path.sender->InitVnc(&vncSource));
  ASSERT_TRUE(path.ConnectSender() && path.ConnectReceiver());
  ASSERT_TRUE(path.BothLoggedIn());
  ASSERT_TRUE(WaitFor([&] { return vncSource.SenderCount() == 1 && vncSource.Called("Notify(0x1001,0)"); }));
  ASSERT_TRUE(WaitFor([&] { return path.vnc.Target(kRenderId).commonSink != nullptr; }));
  const Bytes screen = {'R', 'F', 'B', 0, 1, 2, 3, 250};
  EXPECT_EQ(vncSource.Share(screen), std::vector<HRESULT>{S_OK});
  ASSERT_TRUE(WaitFor([&] { return !path.vnc.WrittenTo(kRenderId).empty(); }));
  EXPECT_EQ(path.vnc.WrittenTo(kRenderId)[0], screen);
  const Bytes input = {'k', 'e', 'y', 9};
  path.vnc.FireCommonData(kRenderId, input);
  ASSERT_TRUE(WaitFor([&] { return !vncSource.WrittenTo(0x1004).empty(); }));
  EXPECT_EQ(vncSource.WrittenTo(0x1004)[0], input);
  path.sender->Stop();
  EXPECT_TRUE(vncSource.Called("Notify(0x1003,0)"));
}

// A subscriber that speaks for the server's side: it sends a transparent message with a
// tail and records what the publisher sends.
class TransparentPeer : public avmptest::ProbeSession {
 public:
  using ProbeSession::ProbeSession;
  void OnTransparentDataReceived(const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> hold(m_lock);
    received.emplace_back(data, data + length);
  }
  std::vector<Bytes> Received() {
    std::lock_guard<std::mutex> hold(m_lock);
    return received;
  }

 private:
  std::mutex m_lock;
  std::vector<Bytes> received;
};

TEST_P(MediaPathTest, TransparentDataCarryFlagTailLengthDataAndTheStoredTail) {
  if (!GetParam().accessPoint) GTEST_SKIP() << "transparent data travel in the access-point framing";
  path.Open(GetParam(), 4);
  ASSERT_TRUE(path.ConnectSender());
  TransparentPeer peer(false, GetParam().sessionType);
  peer.SetStreamKey("1001", 4, "3", 57);
  peer.SetAccessPointMode(true);
  peer.SetStreamInfo("stream-9", "token-5c1e", "ident-2", path.server.AddrLink(), false);
  peer.SetGlobalInterface(&path.global);
  ASSERT_TRUE(peer.Connect(avmptest::kPathApp, path.server.AddrLink().c_str(), 0));
  ASSERT_TRUE(WaitFor([&] { return path.sender->IsLoggedIn() && peer.IsLoggedIn(); }));
  const Bytes withTail = {1, 3, 'h', 'i', 'T', 'A', 'L'};
  ASSERT_EQ(peer.Writer().WriteTransparentData(withTail.data(), uint32_t(withTail.size()), peer.GetSessionId()), S_OK);
  ASSERT_TRUE(WaitFor([&] { return path.sender->StoredTail() == Bytes{'T', 'A', 'L'}; }));
  // The mended form: a tail longer than the message is dropped and the stored one stays.
  const Bytes oversized = {1, 9, 'x', 'y'};
  peer.Writer().WriteTransparentData(oversized.data(), uint32_t(oversized.size()), peer.GetSessionId());
  const Bytes data = {'d', 'a', 't', 'a'};
  // The oversized message went before this one on the same session.
  ASSERT_EQ(path.sender->SendTspData(data.data(), uint32_t(data.size()), true), S_OK);
  ASSERT_EQ(path.sender->SendTspData(data.data(), uint32_t(data.size()), false), S_OK);
  ASSERT_TRUE(WaitFor([&] { return peer.Received().size() == 2; }));
  EXPECT_EQ(peer.Received()[0], (Bytes{1, 3, 'd', 'a', 't', 'a', 'T', 'A', 'L'}));
  EXPECT_EQ(peer.Received()[1], (Bytes{0, 0, 'd', 'a', 't', 'a'}));
  EXPECT_EQ(path.sender->StoredTail(), (Bytes{'T', 'A', 'L'}));
  peer.Stop();
}

// Records every estimate the congestion controller hands the sender.
class ObservedSender : public wmultiavmp::CMediaSender {
 public:
  using CMediaSender::CMediaSender;
  ~ObservedSender() override { StopAndUnregister(); }
  void OnNetworkChanged(uint32_t target, uint32_t pacing, uint8_t loss, int32_t rtt) override {
    int k = 4, r = 0;
    if (IAVQosClientS* client = SendClient()) client->GetFecParam(&k, &r);
    if (k == 0) k = 4;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      expected.push_back(uint32_t(uint64_t(target / 100 * 93) * uint32_t(k) / uint32_t(k + r)));
    }
    CMediaSender::OnNetworkChanged(target, pacing, loss, rtt);
  }
  std::vector<uint32_t> Expected() {
    std::lock_guard<std::mutex> hold(m_lock);
    return expected;
  }

 private:
  std::mutex m_lock;
  std::vector<uint32_t> expected;
};

testsupport::TempDir& MediaDir() {
  static testsupport::TempDir dir;
  return dir;
}

// ffmpeg's H.264 clip, cut into access units; empty when ffmpeg is missing.
const std::vector<qostool::AnnexBFrame>& Clip() {
  static std::vector<qostool::AnnexBFrame> frames;
  static const std::string path = MediaDir() / "clip.h264";
  if (!frames.empty()) return frames;
  const std::string command =
      "timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 3 -c:v libx264 "
      "-preset veryfast -pix_fmt yuv420p -g 25 -x264-params aud=1 -f h264 " + path;
  if (testsupport::Shell(command) != 0) return frames;
  Bytes bytes;
  if (qostool::ReadFileBytes(path, &bytes)) frames = qostool::CutAtAccessUnitDelimiters(bytes);
  return frames;
}

std::string FrameHashes(const std::string& file) {
  std::istringstream all(
      testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -loglevel error -i " + file + " -f framemd5 - 2>&1"));
  std::string line, hashes;
  while (std::getline(all, line))
    if (!line.empty() && line[0] != '#') hashes += line + "\n";
  return hashes;
}

TEST_P(MediaPathTest, H264FramesDecodeAsTheInputAndFeedbackReachesTheEncoder) {
  const auto& clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "ffmpeg could not make the clip";
  path.config.Set("sonvix.trans.qos.bwadp", "true");
  path.config.Set("sonvix.trans.qos.bwest", "true");
  path.config.Set("sonvix.video.svc2.onoff", "false");
  path.Open<ObservedSender>(GetParam(), 2);
  auto* sender = static_cast<ObservedSender*>(path.sender.get());
  ASSERT_TRUE(sender->InitVideo(&source));
  sender->EnableWinSizeAdaptive(true);
  path.video.SetWndRect(kRenderId, 0, 0, 640, 360);
  // The receiver tells its window size once it logs in: the sender must be there first.
  ASSERT_TRUE(path.ConnectSender());
  ASSERT_TRUE(WaitFor([&] { return sender->SendClient() != nullptr; }));
  ASSERT_TRUE(path.ConnectReceiver());
  ASSERT_TRUE(path.BothLoggedIn());
  ASSERT_TRUE(WaitFor([&] { return source.SinkCount() == 1; }));
  VideoEncodedFrame frame{};
  for (size_t i = 0; i < clip.size(); ++i) {
    frame.outputTag = 1;
    frame.captureTime = uint32_t(i * 40);
    frame.layerCount = 1;
    frame.layers[0].data = clip[i].bytes.data();
    frame.layers[0].length = uint32_t(clip[i].bytes.size());
    frame.layers[0].width = 320;
    frame.layers[0].height = 240;
    frame.layers[0].keyFrame = clip[i].key ? 1 : 0;
    sender->OnVideoEncFrame(&frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The receiver holds a frame until the next one begins: the last may stay.
  ASSERT_TRUE(WaitFor([&] { return path.video.WrittenTo(kRenderId).size() + 1 >= clip.size(); }, 15000))
      << path.video.WrittenTo(kRenderId).size() << " of " << clip.size();
  const auto samples = path.video.WrittenTo(kRenderId);
  std::string out, in;
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_GE(samples[i].size(), 8u);
    EXPECT_EQ(samples[i][0] & 0x20, 0) << "a V0 header, converted";
    out.append(samples[i].begin() + 8, samples[i].end());
    in.append(clip[i].bytes.begin(), clip[i].bytes.end());
  }
  const std::string name = std::to_string(GetParam().sessionType) + (GetParam().accessPoint ? "t" : "d");
  const std::string outPath = MediaDir() / ("out-" + name + ".h264");
  const std::string inPath = MediaDir() / ("in-" + name + ".h264");
  testsupport::WriteFile(outPath, out);
  testsupport::WriteFile(inPath, in);
  const std::string hashes = FrameHashes(inPath);
  EXPECT_NE(hashes.find("0,"), std::string::npos) << hashes;
  EXPECT_EQ(FrameHashes(outPath), hashes);

  // A key-frame request and the window size of the receiver reach the encoder.
  path.receiver->OnReverseKeyframeRequest();
  EXPECT_TRUE(WaitFor([&] { return source.Called("ForceEncodeVideoKeyFrame()"); }));
  EXPECT_TRUE(WaitFor([&] { return source.Called("AdjustVideoParamByWndSize(640x360*1)"); }));
  // Every estimate of the congestion controller reaches the encoder less the FEC share.
  for (uint32_t value : sender->Expected())
    EXPECT_TRUE(source.Called("SetV0NetBitRate(" + std::to_string(value) + ")")) << value;
}

// A V1 video stream (SEND_RES naming version 1) of one spatial layer with its three
// temporal layers (without a relay choosing layers the receiver takes one layer at a
// time), the receiver over link: 60 pictures are written, and every delivered frame
// must be one the encoder gave. Fails through gtest; the frames delivered.
size_t CheckLayered(MediaPath& path, testsupport::FakeVideoEncSource& source, const PathCase& c,
                    const std::string& link, size_t atLeast) {
  corvatest::LayeredVideoSource layered;
  if (!layered.Open({}) || !layered.SetTopLayer(false)) {
    ADD_FAILURE() << layered.Error();
    return 0;
  }
  testsupport::StreamLoginScript script;
  script.mediaVersion = 1;
  path.server.SetLoginScript(script);
  path.config.Set("sonvix.video.svc2.onoff", "true");
  path.config.Set("sonvix.trans.videoheader.v1", "true");
  path.Open(c, 2, link);
  EXPECT_TRUE(path.sender->InitVideo(&source));
  path.video.SetWndRect(kRenderId, 0, 0, 176, 144);
  EXPECT_TRUE(path.ConnectSender() && path.ConnectReceiver());
  if (!path.BothLoggedIn(20000) || !WaitFor([&] { return source.SinkCount() == 1; })) {
    ADD_FAILURE() << "not logged in";
    return 0;
  }
  EXPECT_EQ(path.sender->GetMediaVersion(), 1);
  EXPECT_TRUE(path.sender->Pacer().V1Pacing());
  VideoEncLayerParam param;
  param.snum = 1;
  param.width[0] = 176;
  param.height[0] = 144;
  param.tlnum[0] = 3;
  param.fr[0] = 30;
  param.br[0][0] = 60000;
  param.br[0][1] = 30000;
  param.br[0][2] = 30000;
  path.sender->OnEncParamChanged(&param, 0);
  // The top layer (the only one here) is the local preview.
  avmptest::RecordingDataSink local;
  path.sender->SetDataSink(&local, 2);
  std::set<Bytes> given;
  std::vector<corvatest::LayerFrame> layers;
  for (uint32_t picture = 0; picture < 60; ++picture) {
    if (!layered.Next(&layers)) {
      ADD_FAILURE() << "encoding failed";
      return 0;
    }
    VideoEncodedFrame frame{};
    frame.outputTag = 1;
    frame.captureTime = picture * 33;
    frame.layerCount = uint32_t(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
      frame.layers[i].data = layers[i].bytes.data();
      frame.layers[i].length = uint32_t(layers[i].bytes.size());
      frame.layers[i].width = 176;
      frame.layers[i].height = 144;
      frame.layers[i].spatialId = uint8_t(layers[i].sid);
      frame.layers[i].temporalId = uint8_t(layers[i].tid);
      frame.layers[i].keyFrame = layers[i].key ? 1 : 0;
      given.insert(layers[i].bytes);
    }
    path.sender->OnVideoEncFrame(&frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(WaitFor([&] { return path.video.WrittenTo(kRenderId).size() >= atLeast; }, 15000))
      << path.video.WrittenTo(kRenderId).size();
  const auto samples = path.video.WrittenTo(kRenderId);
  for (const Bytes& sample : samples) {
    if (sample.size() < 8) {
      ADD_FAILURE() << "a sample shorter than its header";
      continue;
    }
    EXPECT_EQ(sample[0] & 0x20, 0x20) << "the V1 header as the sender wrote it";
    EXPECT_EQ(given.count(Bytes(sample.begin() + 8, sample.end())), 1u);
  }
  EXPECT_EQ(local.Data().size(), 60u) << "one preview frame per picture";
  for (const Bytes& preview : local.Data()) EXPECT_EQ(given.count(Bytes(preview.begin() + 8, preview.end())), 1u);
  path.sender->SetDataSink(nullptr, 0);
  return samples.size();
}

TEST_P(MediaPathTest, LayeredFramesArriveAsTheEncoderGaveThem) {
  if (!GetParam().accessPoint) GTEST_SKIP() << "the second generation needs the access point's SEND_RES";
  // A starved machine looks like a congested path: the client may keep only the base
  // temporal layer, a quarter of the pictures (15 of 60 under ThreadSanitizer at load 18).
  CheckLayered(path, source, GetParam(), "", 15);
  // Feedback the receiver's client gives goes out behind the header byte, or not at all.
  avmptest::AvmpLogLines log;
  const Bytes fits(wmultiavmp::kV1QosStagingBytes - 1, 0x11);
  EXPECT_EQ(path.receiver->OnQosData(fits.data(), uint32_t(fits.size()), 0, 0), S_OK);
  EXPECT_FALSE(log.Contains("over the staging buffer"));
  const Bytes tooLong(wmultiavmp::kV1QosStagingBytes, 0x22);
  EXPECT_EQ(path.receiver->OnQosData(tooLong.data(), uint32_t(tooLong.size()), 0, 0), S_OK);
  EXPECT_TRUE(log.Contains("packet of 1504 bytes over the staging buffer, refused"));
}

INSTANTIATE_TEST_SUITE_P(Transports, MediaPathTest,
                         ::testing::Values(PathCase{"udp", 1, false}, PathCase{"udp", 1, true},
                                           PathCase{"tcp", 0, false}, PathCase{"tcp", 0, true},
                                           PathCase{"kcp", 2, false}, PathCase{"kcp", 2, true}),
                         [](const auto& item) {
                           return std::string(item.param.transport) + (item.param.accessPoint ? "_tlv" : "_direct");
                         });

// Loss on the receiver's way through the impairment relay (UDP only).
class MediaPathLossTest : public ::testing::TestWithParam<bool> {};

TEST_P(MediaPathLossTest, AudioSurvivesFivePercentLoss) {
  testsupport::FakeAudioEncSource source;
  MediaPath path;
  ASSERT_TRUE(path.executors.started);
  ASSERT_TRUE(path.Listen("udp"));
  testsupport::ImpairmentConfig config;
  config.loss = 0.05;
  config.seed = 7;
  const std::string link = path.server.AddrLink();
  const uint16_t port = uint16_t(std::stoi(link.substr(link.rfind(':') + 1)));
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp, port, config);
  ASSERT_TRUE(relay.Start());
  path.config.Set("sonvix.trans.audioheader.v1", "true");
  const PathCase c{"udp", 1, GetParam()};
  path.Open(c, 1, "UDP:127.0.0.1:" + std::to_string(relay.port()) + ";");
  ASSERT_TRUE(path.sender->InitAudio(&source));
  ASSERT_TRUE(path.ConnectSender() && path.ConnectReceiver());
  ASSERT_TRUE(path.BothLoggedIn(20000));
  ASSERT_TRUE(WaitFor([&] { return source.SinkCount() == 1; }));
  std::vector<Bytes> frames;
  for (uint32_t n = 0; n < 300; ++n) frames.push_back(testsupport::MakeAudioFrame(n, 2, 1, Bytes(100, uint8_t(n))));
  for (size_t i = 0; i < frames.size(); ++i) {
    source.Replay({frames[i]});
    PaceFrames(int(i));
  }
  // The decoder gives a gap up only when a later packet comes (600 ms on), so the last
  // counted frames could wait behind one for good. Frames that are not counted follow
  // until one of them arrives: every counted frame has then arrived or been given up.
  std::vector<Bytes> trailing;
  const auto trailingArrived = [&] {
    for (const Bytes& delivered : path.audio.WrittenTo(kRenderId))
      if (std::find(trailing.begin(), trailing.end(), delivered) != trailing.end()) return true;
    return false;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (uint32_t n = uint32_t(frames.size()); !trailingArrived() && std::chrono::steady_clock::now() < end; ++n) {
    trailing.push_back(testsupport::MakeAudioFrame(n, 2, 1, Bytes(100, uint8_t(n))));
    source.Replay({trailing.back()});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pace of 20 ms frames
  }
  ASSERT_TRUE(trailingArrived()) << "none of " << trailing.size() << " trailing frames arrived";
  const size_t arrived = InOrder(path.audio.WrittenTo(kRenderId), frames);
  EXPECT_GE(arrived * 100, frames.size() * 99) << arrived << " of " << frames.size();
  EXPECT_GT(relay.toClient().dropped, 0u);
  path.receiver.reset();
  path.sender.reset();
  relay.Stop();
}

TEST(MediaPathLoss, LayeredFramesSurviveFivePercentLoss) {
  testsupport::FakeVideoEncSource source;
  MediaPath path;
  ASSERT_TRUE(path.executors.started);
  ASSERT_TRUE(path.Listen("udp"));
  testsupport::ImpairmentConfig config;
  config.loss = 0.05;
  config.seed = 11;
  const std::string link = path.server.AddrLink();
  const uint16_t port = uint16_t(std::stoi(link.substr(link.rfind(':') + 1)));
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp, port, config);
  ASSERT_TRUE(relay.Start());
  const size_t delivered =
      CheckLayered(path, source, PathCase{"udp", 1, true}, "UDP:127.0.0.1:" + std::to_string(relay.port()) + ";", 20);
  EXPECT_GE(delivered, 20u);
  EXPECT_GT(relay.toClient().dropped, 0u);
  path.receiver.reset();
  path.sender.reset();
  relay.Stop();
}

INSTANTIATE_TEST_SUITE_P(Framings, MediaPathLossTest, ::testing::Values(false, true),
                         [](const auto& item) { return std::string(item.param ? "tlv" : "direct"); });

}  // namespace

// The fake stream server in relay mode: each stream runs through a server wrapper, which
// picks the relay's generation from what the source sends.
TEST(MediaPathRelay, AudioFramesPassTheFirstGenerationRelay) {
  testsupport::FakeAudioEncSource source;
  MediaPath path;
  ASSERT_TRUE(path.executors.started);
  path.server.SetRelayMode(true, 1);
  ASSERT_TRUE(path.Listen("udp"));
  path.config.Set("sonvix.trans.audioheader.v1", "true");
  path.Open(PathCase{"udp", 1, false}, 1);
  ASSERT_TRUE(path.sender->InitAudio(&source));
  ASSERT_TRUE(path.ConnectSender() && path.ConnectReceiver());
  ASSERT_TRUE(path.BothLoggedIn(20000));
  ASSERT_TRUE(WaitFor([&] { return source.SinkCount() == 1; }));
  std::vector<Bytes> frames;
  for (uint32_t n = 0; n < 200; ++n) frames.push_back(testsupport::MakeAudioFrame(n, 2, 1, Bytes(100, uint8_t(n))));
  for (size_t i = 0; i < frames.size(); ++i) {
    source.Replay({frames[i]});
    PaceFrames(int(i));
  }
  WaitFor([&] { return path.audio.WrittenTo(kRenderId).size() >= frames.size() * 9 / 10; }, 10000);
  const size_t arrived = InOrder(path.audio.WrittenTo(kRenderId), frames);
  EXPECT_GE(arrived * 10, frames.size() * 9) << arrived << " of " << frames.size();
  EXPECT_TRUE(path.server.Forwards().empty()) << "nothing went around the relay";
  path.receiver.reset();
  path.sender.reset();
}

TEST(MediaPathRelay, LayeredFramesPassTheSecondGenerationRelay) {
  testsupport::FakeVideoEncSource source;
  MediaPath path;
  ASSERT_TRUE(path.executors.started);
  path.server.SetRelayMode(true, 2);
  ASSERT_TRUE(path.Listen("udp"));
  const size_t delivered = CheckLayered(path, source, PathCase{"udp", 1, true}, "", 20);
  EXPECT_GE(delivered, 20u);
  EXPECT_TRUE(path.server.Forwards().empty()) << "nothing went around the relay";
  path.receiver.reset();
  path.sender.reset();
}

// A receiver that joins a camera already sending cannot show it before a key frame: a
// relayed stream has its source asked for one as the receiver joins, while a forwarded
// one waits for the receiver's own request, a second or more later. A key prefix limits
// the relay to the streams it names.
TEST(MediaPathRelay, AReceiverJoiningALiveRelayedStreamHasItsSourceAskedForAKeyFrameAtOnce) {
  const auto& clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "ffmpeg could not make the clip";
  struct Case {
    const char* keyPrefix;
    bool relayed;
  } cases[] = {{"st:stream", true}, {"", true}, {"st:v", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyPrefix);
    testsupport::FakeVideoEncSource source;
    MediaPath path;
    ASSERT_TRUE(path.executors.started);
    path.server.SetRelayMode(true, 2, c.keyPrefix);
    ASSERT_TRUE(path.Listen("udp"));
    path.config.Set("sonvix.video.svc2.onoff", "false");
    path.Open(PathCase{"udp", 1, true}, 2);
    ASSERT_TRUE(path.sender->InitVideo(&source));
    ASSERT_TRUE(path.ConnectSender());
    ASSERT_TRUE(WaitFor([&] { return path.sender->IsLoggedIn() && source.SinkCount() == 1; }));
    // The camera sends at 25 pictures a second from before the receiver comes until the end.
    std::atomic<bool> sending{true};
    std::thread camera([&] {
      VideoEncodedFrame frame{};
      for (size_t i = 0; sending.load(); ++i) {
        const auto& picture = clip[i % clip.size()];
        frame.outputTag = 1;
        frame.captureTime = uint32_t(i * 40);
        frame.layerCount = 1;
        frame.layers[0].data = picture.bytes.data();
        frame.layers[0].length = uint32_t(picture.bytes.size());
        frame.layers[0].width = 320;
        frame.layers[0].height = 240;
        frame.layers[0].keyFrame = picture.key ? 1 : 0;
        path.sender->OnVideoEncFrame(&frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const bool askedBefore = source.Called("ForceEncodeVideoKeyFrame()");
    EXPECT_TRUE(path.ConnectReceiver());
    EXPECT_TRUE(WaitFor([&] { return path.receiver->IsLoggedIn(); }));
    // The relay's timer runs every few milliseconds; the receiver's own request comes
    // with its first report, a second after it started.
    const bool asked = WaitFor([&] { return source.Called("ForceEncodeVideoKeyFrame()"); }, 500);
    const auto forwards = path.server.Forwards().size();
    sending = false;
    camera.join();
    EXPECT_FALSE(askedBefore) << "nobody to ask for";
    EXPECT_EQ(asked, c.relayed);
    EXPECT_EQ(forwards == 0, c.relayed) << forwards << " messages forwarded";
    path.receiver.reset();
    path.sender.reset();
  }
}
