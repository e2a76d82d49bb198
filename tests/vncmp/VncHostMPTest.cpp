// The host component in media-sender mode: the media sender's events drive login, bye and
// data on the host's worker; what the host sends goes through the sender, and a viewer's
// processor on the other side joins it back into RFB messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/host/VideoParamCaculator.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "rfb/VideoEncoder.h"
#include "rfb/encodings.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool HmWaitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A screen whose picture moves at every grab: a texture of 16 x 16 blocks scrolling, drawn
// by the host's worker as it grabs, so that every frame costs the encoder bits.
uint32_t HmU32(const Bytes& b, size_t at) {
  return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// The H.264 bytes of the Video rectangle of a FramebufferUpdate; -1 when it holds none.
long HmVideoBytes(const Bytes& m) {
  if (m.size() < 4 || m[0] != 0) return -1;
  const int count = m[2] << 8 | m[3];
  size_t at = 4;
  for (int i = 0; i < count && at + 12 <= m.size(); ++i) {
    const int32_t encoding = int32_t(HmU32(m, at + 8));
    at += 12;
    if (encoding == rfb::pseudoEncodingDesktopSize || encoding == rfb::pseudoEncodingLastRect) continue;
    const uint32_t length = HmU32(m, at);
    if (encoding == rfb::encodingVideo) return long(HmU32(m, at + 4)) - 1;
    at += 4 + length;
  }
  return -1;
}

class HmMovingBuffer : public rfb::ManagedPixelBuffer {
 public:
  using rfb::ManagedPixelBuffer::ManagedPixelBuffer;
  void grabRegion(const rfb::Region&) override {
    // A grab that takes as long as a real screen's does.
    if (const int ms = workMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (!moving) return;
    ++frame;
    int stride = 0;
    uint8_t* p = getPixelsRW(getRect(), &stride);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) {
        const uint32_t bx = uint32_t(x + frame * 3) / 16, by = uint32_t(y + frame * 2) / 16;
        uint32_t v = bx * 2654435761u ^ by * 40503u;
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
      }
  }
  bool moving = false;
  int frame = 0;
  std::atomic<int> workMs{0};
};

class HmDesktop : public rfb::SDesktop {
 public:
  HmDesktop(int w = 64, int h = 32, bool moving = false)
      : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), w, h) {
    fb.moving = moving;
  }
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(fb.width(), fb.height()); }
  void PointerEvent(const rfb::Point& pos, int mask) override {
    std::lock_guard<std::mutex> g(lock);
    pointer.push_back({pos.x, pos.y, mask});
  }
  size_t PointerCount() {
    std::lock_guard<std::mutex> g(lock);
    return pointer.size();
  }
  HmMovingBuffer fb;
  std::mutex lock;
  std::vector<std::vector<int>> pointer;
};

struct HmNotes {
  std::mutex lock;
  std::vector<std::vector<uint64_t>> calls;  // code, p1, p2
  static int Callback(uint32_t, uint64_t p1, uint64_t p2, uint32_t code, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<HmNotes*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    self->calls.push_back({code, p1, p2});
    return 1;
  }
  size_t Count(uint64_t code) {
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (auto& c : calls) n += c[0] == code;
    return n;
  }
  WBASE_NOTIFY Record() {
    WBASE_NOTIFY n;
    n.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    n.pCallback = &HmNotes::Callback;
    n.nMessage = 77;
    n.nUserData = reinterpret_cast<uint64_t>(this);
    return n;
  }
};

// The media sender's side and the viewer behind the relay, in one.
class HmViewer : public wmultiavmp::IAvmpVncSender, public vncmp::IVncMPMsgReader, public vncmp::IVncMPMsgWriter {
 public:
  explicit HmViewer(vnchost::CVncHostMP* h) : host(h) { proc.AllocRecvBuffer(this, this, this, 8 << 20); }
  HRESULT WriteVncData(const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> g(lock);
    proc.ProcessMsg(data, length);
    return 0;
  }
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t* data, uint32_t length) override {
    messages.emplace_back(data, data + length);
    return true;
  }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  int32_t SendData(const uint8_t* data, uint32_t length) override { return host->Notify(0x1004, data, length); }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }

  // The viewer's RFB bytes, as one message through its processor.
  void Send(const Bytes& rfb) {
    std::lock_guard<std::mutex> g(lock);
    proc.WriteData(rfb.data(), uint32_t(rfb.size()));
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return messages.size();
  }
  Bytes At(size_t i) {
    std::lock_guard<std::mutex> g(lock);
    return messages.at(i);
  }

  vnchost::CVncHostMP* host;
  std::mutex lock;
  vncmp::CVncMPMsgProcessor proc;
  std::vector<Bytes> messages;
};

class VncHostMP : public ::testing::Test {
 protected:
  void SetUp() override { Build(64, 32, false, false); }
  void TearDown() override { Drop(); }
  // A host on a desktop of w x h; with driven, its worker reads clockNow.
  void Build(int w, int h, bool moving, bool driven) {
    auto desk = std::make_unique<HmDesktop>(w, h, moving);
    desktop = desk.get();
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(desk), nullptr);
    host->AddRef();
    if (driven)
      host->SetClock([this] {
        const uint64_t t = clockNow.load();
        clockRead.store(t);
        return t;
      });
    viewer = std::make_unique<HmViewer>(host);
    const WBASE_NOTIFY record = notes.Record();
    ASSERT_EQ(host->Initialize(nullptr, &record, nullptr, nullptr), 0);
    host->AddSender(viewer.get());
  }
  void Drop() {
    host->StopHost();
    host->RemoveSender(viewer.get());
    host->Release();
    host = nullptr;
  }
  // Moves the driven clock on, runs then (the worker may see it at the new time) and waits
  // until the worker has read the new time.
  bool Advance(uint64_t ms, const std::function<void()>& then = {}) {
    const uint64_t t = clockNow.fetch_add(ms) + ms;
    if (then) then();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (clockRead.load() != t) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
  }
  // Logged in through the sender's session-created event, RFB handshake done.
  void LogInAndShake(const vnchost::VncHostConfig& config) {
    ASSERT_EQ(host->StartHostJwp(const_cast<vnchost::VncHostConfig*>(&config)), 0);
    host->Notify(0x1001, nullptr, 0);
    ASSERT_TRUE(HmWaitFor([&] { return viewer->Count() >= 1; })) << "no protocol version";
    EXPECT_EQ(viewer->At(0), Bytes({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'}));
    viewer->Send(Bytes({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'}));
    ASSERT_TRUE(HmWaitFor([&] { return viewer->Count() >= 2; }));
    EXPECT_EQ(viewer->At(1), Bytes({1, 1})) << "one security type, None";
    viewer->Send({1});
    ASSERT_TRUE(HmWaitFor([&] { return viewer->Count() >= 3; }));
    EXPECT_EQ(viewer->At(2), Bytes({0, 0, 0, 0}));
    viewer->Send({1});
    ASSERT_TRUE(HmWaitFor([&] { return viewer->Count() >= 4; }));
    EXPECT_EQ(viewer->At(3).at(0) << 8 | viewer->At(3).at(1), desktop->fb.width()) << "ServerInit width";
  }
  void Pointer(int x, int y) { viewer->Send({5, 0, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)}); }

  HmNotes notes;
  // The worker's clock in ms, and the last time it read.
  std::atomic<uint64_t> clockNow{100000};
  std::atomic<uint64_t> clockRead{0};
  HmDesktop* desktop = nullptr;
  vnchost::CVncHostMP* host = nullptr;
  std::unique_ptr<HmViewer> viewer;
};

TEST_F(VncHostMP, EntriesCheckTheirArguments) {
  const GUID guid{};
  EXPECT_EQ(host->StartHost(guid, 1, 2, 3, "TCP:127.0.0.1:1", nullptr), HRESULT(0x80004003u));
  EXPECT_EQ(host->IsRunning(), 0) << "no worker without a configuration";
  EXPECT_EQ(host->StartHostJwp(nullptr), HRESULT(0x80004003u));
  EXPECT_EQ(host->SetHostConfig(nullptr), HRESULT(0x80004003u));
  EXPECT_EQ(host->GetHostInfo(nullptr), HRESULT(0x80004003u));
  EXPECT_EQ(host->SetAudioVolume(-100), HRESULT(0x80004005u)) << "sound not shared";
  int32_t volume = 0;
  EXPECT_EQ(host->GetAudioVolume(&volume), HRESULT(0x80004005u));
  const uint8_t idr[] = {0, 0, 0, 1, 0x65, 1, 2};
  EXPECT_EQ(host->WriteH264Data(idr, sizeof idr), HRESULT(0x80004005u)) << "mode 0";
  vnchost::VncHostNal nal{0, idr, sizeof idr};
  vnchost::VncHostNalList list{0, 1, &nal};
  EXPECT_EQ(host->WriteH264Nals(&list), HRESULT(0x80004005u)) << "mode 0";
  EXPECT_EQ(host->Reserved11(), HRESULT(0x80004001u));
}

TEST_F(VncHostMP, ANewComponentGrantsNoRemoteControl) {
  vnchost::VncHostConfig config;
  ASSERT_EQ(host->GetHostInfo(&config), 0);
  EXPECT_EQ(config.bAcceptKeyboardEvent, 0);
  EXPECT_EQ(config.bAcceptPointerEvent, 0);
  EXPECT_EQ(config.bAcceptClipboard, 0);
}

TEST_F(VncHostMP, SessionEventsLogInOnceAndByeDropsTheConnection) {
  vnchost::VncHostConfig config;
  LogInAndShake(config);
  EXPECT_EQ(notes.Count(1), 1u);
  EXPECT_TRUE(host->HasConnection());
  host->Notify(0x1001, nullptr, 0);  // a second session-created
  ASSERT_TRUE(HmWaitFor([&] { return notes.Count(1) == 2; }));
  EXPECT_EQ(host->ConnectionsMade(), 1) << "no second connection";
  host->Notify(0x1003, nullptr, 0);
  ASSERT_TRUE(HmWaitFor([&] { return notes.Count(3) == 1; }));
  EXPECT_TRUE(HmWaitFor([&] { return !host->HasConnection(); }));
  EXPECT_EQ(host->StopHost(), 0);
  EXPECT_EQ(host->IsRunning(), 0) << "worker joined";
  EXPECT_EQ(notes.Count(4), 0u) << "a stopped host reports no worker end";
}

TEST_F(VncHostMP, FramesFlowWhileLoggedIn) {
  vnchost::VncHostConfig config;
  LogInAndShake(config);
  const size_t before = viewer->Count();
  // Idle requests come at least every 2,000 ms; the first right away.
  ASSERT_TRUE(HmWaitFor([&] {
    for (size_t i = before; i < viewer->Count(); ++i) {
      const Bytes m = viewer->At(i);
      if (m.size() > 16 && m[0] == 0 && int32_t(uint32_t(m[12]) << 24 | m[13] << 16 | m[14] << 8 | m[15]) == 8)
        return true;
    }
    return false;
  })) << "no Video update";
}

TEST_F(VncHostMP, PointerRightsTakenBackHoldAtOnce) {
  vnchost::VncHostConfig config;
  config.bAcceptPointerEvent = 1;
  LogInAndShake(config);
  Pointer(10, 5);
  ASSERT_TRUE(HmWaitFor([&] { return desktop->PointerCount() == 1; }));
  config.bAcceptPointerEvent = 0;
  ASSERT_EQ(host->SetHostConfig(&config), 0);
  // Whatever arrives after the worker took the new configuration is refused. The worker
  // handles its queue in order: the configuration was posted before this input.
  Pointer(20, 6);
  Pointer(30, 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(desktop->PointerCount(), 1u);
  config.bAcceptPointerEvent = 1;
  ASSERT_EQ(host->SetHostConfig(&config), 0);
  Pointer(40, 8);
  ASSERT_TRUE(HmWaitFor([&] { return desktop->PointerCount() == 2; }));
}

TEST_F(VncHostMP, FeedbackChangesParametersAndTellsTheOwner) {
  vnchost::VncHostConfig config;
  LogInAndShake(config);
  // A FeedBack message as the relay sends it: type, total, weak, delay, command.
  const uint8_t feedback[12] = {0x05, 0x13, 0, 0, 1, 0, 0, 0, 10, 0, 2, 0};
  host->Notify(0x1004, feedback, sizeof feedback);
  ASSERT_TRUE(HmWaitFor([&] { return notes.Count(8) >= 1; }));
}

}  // namespace

namespace {

// A viewer that asks for the whole screen every 2 ms does not move the host off its level:
// frames per second and bytes per second are the level's, on the worker's driven clock.
TEST_F(VncHostMP, FramesAndBytesFollowTheLevelWhileTheViewerAsksWithoutPause) {
  constexpr int kW = 320, kH = 240;
  constexpr int kSeconds = 3;
  constexpr uint64_t kStepMs = 2;
  struct Case {
    const char* name;
    int qualityBias;
    uint16_t netFlowCmd;  // with the FeedBack that announces the viewer
    int fps;              // the level's
  };
  const Case cases[] = {
      {"document profile, level 2", 0, 0, 5},
      {"video profile, level 2", 1, 0, 7},
      {"document profile, halved to level 1", 0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drop();
    notes.calls.clear();
    Build(kW, kH, true, true);
    vnchost::VideoParamCaculator level;
    level.SetMode(c.qualityBias == 1 ? vnchost::VideoParamCaculator::kModeVideo
                                     : vnchost::VideoParamCaculator::kModeDocument);
    if (c.netFlowCmd == 2) level.DownFeedbackHalf();
    ASSERT_EQ(level.GetFrameRate(), c.fps);
    const double levelBytesPerSecond = rfb::VideoEncoder::Bitrate(kW, kH, level.GetQuality(), c.fps) / 8.0;

    vnchost::VncHostConfig config;
    config.nQualityBias = c.qualityBias;
    LogInAndShake(config);
    // The relay's FeedBack: one viewer, and the net-flow command.
    const uint8_t feedback[12] = {0x05, 0x13, 0, 0, 1, 0, 0, 0, 10, 0, uint8_t(c.netFlowCmd), 0};
    ASSERT_TRUE(Advance(kStepMs, [&] { host->Notify(0x1004, feedback, sizeof feedback); }));
    const size_t before = viewer->Count();
    const Bytes request = {3, 1, 0, 0, 0, 0, kW >> 8, kW & 0xFF, kH >> 8, kH & 0xFF};
    for (uint64_t t = 0; t < kSeconds * 1000; t += kStepMs)
      ASSERT_TRUE(Advance(kStepMs, [&] { viewer->Send(request); })) << "the worker stopped reading the clock";

    int frames = 0;
    long bytes = 0;
    for (size_t i = before; i < viewer->Count(); ++i) {
      const long n = HmVideoBytes(viewer->At(i));
      if (n < 0) continue;
      ++frames;
      bytes += n;
    }
    const double bytesPerSecond = double(bytes) / kSeconds;
    std::printf("%s: %d frames in %d s, %.0f bytes/s, level %.0f bytes/s\n", c.name, frames, kSeconds, bytesPerSecond,
                levelBytesPerSecond);
    EXPECT_GE(frames, c.fps * kSeconds - 1);
    EXPECT_LE(frames, c.fps * kSeconds + 1);
    EXPECT_LE(bytesPerSecond, levelBytesPerSecond * 1.5);
    EXPECT_GE(bytesPerSecond, levelBytesPerSecond * 0.3);
  }
}

}  // namespace

namespace {

// The type byte (48 + frame type) of the Video rectangle of each update from index from on.
std::vector<int> HmVideoTypes(HmViewer& viewer, size_t from) {
  std::vector<int> types;
  for (size_t i = from; i < viewer.Count(); ++i) {
    const Bytes m = viewer.At(i);
    if (m.size() < 4 || m[0] != 0) continue;
    size_t at = 4;
    for (int r = 0, n = m[2] << 8 | m[3]; r < n && at + 12 <= m.size(); ++r) {
      const int32_t encoding = int32_t(HmU32(m, at + 8));
      at += 12;
      if (encoding == rfb::pseudoEncodingDesktopSize || encoding == rfb::pseudoEncodingLastRect) continue;
      if (at + 4 > m.size()) break;
      const uint32_t length = HmU32(m, at);
      if (encoding == rfb::encodingVideo && length >= 5 && at + 9 <= m.size()) types.push_back(m[at + 8]);
      at += 4 + length;
    }
  }
  return types;
}

// Pacing holds back the viewer's own requests, not its pictures: the first comes as soon as
// the connection is up, with the clock standing still; the viewer's non-incremental request
// is a key frame on the next tick; a second viewer (FeedBack count 1 to 2) gets one too.
TEST_F(VncHostMP, PacedFramesStillGreetEachViewerWithAKeyFrame) {
  Drop();
  Build(64, 32, false, true);
  LogInAndShake(vnchost::VncHostConfig());
  ASSERT_TRUE(HmWaitFor([&] { return !HmVideoTypes(*viewer, 0).empty(); })) << "no first picture";
  EXPECT_EQ(clockNow.load(), 100000u) << "the clock stood still";

  auto feedback = [&](uint8_t viewers) {
    const uint8_t b[12] = {0x05, 0x13, 0, 0, viewers, 0, 0, 0, 10, 0, 0, 0};
    host->Notify(0x1004, b, sizeof b);
  };
  auto keyFrameWithin = [&](size_t from, uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 20) {
      if (!Advance(20)) return false;
      for (int type : HmVideoTypes(*viewer, from))
        if (type == 49) return true;
    }
    return false;
  };
  // The viewer's first request after ServerInit, then the relay's FeedBack with it.
  size_t from = viewer->Count();
  viewer->Send({3, 0, 0, 0, 0, 0, 0, 64, 0, 32});
  feedback(1);
  EXPECT_TRUE(keyFrameWithin(from, 400));

  // Incremental ticks carry no key frame; a second viewer brings one once 4 s have passed
  // since the update forced for the first.
  ASSERT_TRUE(Advance(4100));
  from = viewer->Count();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Advance(200));
  const std::vector<int> plain = HmVideoTypes(*viewer, from);
  EXPECT_GE(plain.size(), 5u);
  for (int type : plain) EXPECT_EQ(type, 48);
  from = viewer->Count();
  feedback(2);
  EXPECT_TRUE(keyFrameWithin(from, 400));
}

}  // namespace

namespace {

// The work of a frame (here a grab of 60 or 100 ms) comes out of the interval, not on top
// of it: on the real clock the host keeps its level's 7 frames a second, and no more.
TEST_F(VncHostMP, TheWorkOfAFrameDoesNotStretchItsInterval) {
  constexpr int kW = 320, kH = 240;
  constexpr int kSeconds = 3;
  constexpr int kFps = 7;  // the video profile's level 2: 142 ms
  for (const int workMs : {60, 100}) {
    SCOPED_TRACE(workMs);
    Drop();
    notes.calls.clear();
    Build(kW, kH, true, false);
    desktop->fb.workMs.store(workMs);
    vnchost::VncHostConfig config;
    config.nQualityBias = 1;
    LogInAndShake(config);
    const uint8_t feedback[12] = {0x05, 0x13, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0};
    host->Notify(0x1004, feedback, sizeof feedback);
    // The host's own requests make its frames; a viewer's message would wake the worker
    // early and hide how long it sleeps. A second to settle (the first key frame), then count.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const size_t before = viewer->Count();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const size_t after = viewer->Count();
    int frames = 0;
    for (size_t i = before; i < after; ++i) frames += HmVideoBytes(viewer->At(i)) >= 0;
    std::printf("work %d ms: %d frames in %d s, level %d a second\n", workMs, frames, kSeconds, kFps);
    // Stretched by the work, 142 + 60 ms gives 14.9 frames, 142 + 100 ms 12.4.
    EXPECT_GE(frames, kFps * kSeconds - 2);
    EXPECT_LE(frames, kFps * kSeconds + 1);
  }
}

}  // namespace
