// The "VideoRenderManager" component created by class id: render and stream ids, the
// stream map, the frame record of WriteData and the GetState limits, over a coded-frame
// proxy that records what reaches it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

struct SeenFrame {
  uint32_t width = 0, height = 0, type = 0;
  uint8_t key = 0;
};
std::mutex g_seenLock;
std::vector<SeenFrame> g_seen;
std::atomic<uint32_t> g_stateWidth{640};

// Stands in for the coded-video proxy: records frame records, answers a scripted state.
class RecordingCodedProxy final : public wvideo::RenderProxyRawVideo {
 public:
  using RenderProxyRawVideo::RenderProxyRawVideo;
  void WriteFrame(const VideoSampleInfo* frame) override {
    std::lock_guard<std::mutex> hold(g_seenLock);
    g_seen.push_back({frame->width, frame->height, frame->dataType, frame->keyFrame});
  }
  void GetState(wvideo::VideoRenderState* state) override {
    *state = wvideo::VideoRenderState{};
    state->frameRate = 25;
    state->bitRate = 800000;
    state->codecId = 3;
    state->width = g_stateWidth.load();
    state->height = 360;
    state->stateFlag = 1;
  }
};

class VideoRenderManagerComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FakeAudioEngine::Install(true);
    avdevicetest::StartLogRecord();
    wvideo::SetCodedProxyFactory([](uint32_t id, void* window, const WBASE_NOTIFY* notify,
                                    uint32_t stmid) -> wvideo::RenderProxyBase* {
      return new RecordingCodedProxy(id, window, notify, stmid);
    });
    {
      std::lock_guard<std::mutex> hold(g_seenLock);
      g_seen.clear();
    }
    g_stateWidth = 640;
    void* out = nullptr;
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_VideoRenderManager, IID_IVideoRenderManager, nullptr,
                                                        &out),
              S_OK);
    m_manager = static_cast<IVideoRenderManager*>(out);
  }
  void TearDown() override {
    if (m_manager) m_manager->Release();
    wvideo::SetCodedProxyFactory(nullptr);
    avdevicetest::StopLogRecord();
    testsupport::FakeAudioEngine::Install(false);
  }
  uint32_t Add(void* window = kWindow) {
    uint32_t id = 0;
    EXPECT_EQ(m_manager->AddRender(window, &m_notify, &id), S_OK);
    return id;
  }

  static inline void* const kWindow = reinterpret_cast<void*>(0x1000);
  WBASE_NOTIFY m_notify{};
  IVideoRenderManager* m_manager = nullptr;
};

TEST_F(VideoRenderManagerComponent, GivesRenderIdsFromOneAndStreamIdsFromTheDeviceManager) {
  const uint32_t first = Add();
  const uint32_t second = Add(nullptr);  // a null window is accepted
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  const uint32_t s1 = m_manager->GetRenderStreamId(first);
  const uint32_t s2 = m_manager->GetRenderStreamId(second);
  EXPECT_NE(s1, 0u);
  EXPECT_EQ(s2, s1 + 1) << "the process-wide stream counter";
  uint32_t id = 77;
  EXPECT_EQ(m_manager->AddRender(kWindow, nullptr, &id), E_FAIL);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(m_manager->AddRender(kWindow, &m_notify, nullptr), E_FAIL);
  EXPECT_EQ(Add(), 3u) << "a refused AddRender takes no id";

  struct Case {
    const char* name;
    uint32_t renderId;
  };
  EXPECT_EQ(m_manager->RemoveRender(first), S_OK);
  for (const Case& c : {Case{"never added", 99}, Case{"removed", first}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_manager->GetRenderStreamId(c.renderId), 0u);
    EXPECT_EQ(m_manager->RemoveRender(c.renderId), S_OK);
    EXPECT_EQ(m_manager->Show(c.renderId, true), E_FAIL);
  }
  char line[128];
  std::snprintf(line, sizeof line, "AddRender stmid[%d] hWnd[%p] pNotify[%p]", int(s1), kWindow,
                static_cast<void*>(&m_notify));
  EXPECT_TRUE(avdevicetest::Logged(line));
}

TEST_F(VideoRenderManagerComponent, AnswersItsInterfaceAndNoOther) {
  void* out = nullptr;
  ASSERT_EQ(m_manager->QueryInterface(IID_IVideoRenderManager, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(m_manager));
  m_manager->Release();
  EXPECT_EQ(m_manager->QueryInterface(IID_IVideoRenderManager, nullptr), E_POINTER);
  EXPECT_NE(m_manager->QueryInterface(IID_IAVDevManager, &out), S_OK);
}

std::vector<uint8_t> CodedFrame(uint32_t w8, uint32_t h8, bool key) {
  std::vector<uint8_t> frame(64, 0);
  const uint32_t word = (key ? 0x10u : 0u) | 3u | (w8 & 0xFFF) << 8 | h8 << 20;
  std::memcpy(frame.data(), &word, 4);
  return frame;
}

TEST_F(VideoRenderManagerComponent, WriteDataTakesTheSizeFromTheHeaderUnlessAFormatIsGiven) {
  const uint32_t id = Add();
  std::vector<uint8_t> frame = CodedFrame(1280 / 8, 480 / 8, true);
  // The header word holds the size in units of 8 pixels.
  ASSERT_EQ(m_manager->WriteData(id, frame.data(), uint32_t(frame.size()), nullptr), S_OK);
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = 640;
  format.biHeight = 360;
  ASSERT_EQ(m_manager->WriteData(id, frame.data(), uint32_t(frame.size()), &format), S_OK);
  EXPECT_EQ(m_manager->WriteData(99, frame.data(), uint32_t(frame.size()), nullptr), E_FAIL);
  std::lock_guard<std::mutex> hold(g_seenLock);
  ASSERT_EQ(g_seen.size(), 2u);
  struct Want {
    uint32_t w, h;
  };
  const Want want[] = {{160, 60}, {640, 360}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_seen[i].type, WVideo::FOURCC_H264);
    EXPECT_EQ(g_seen[i].key, 1);
  }
  // Width 1280 is 160 units: the record carries the fields as the header gives them.
  EXPECT_EQ(g_seen[0].width * 8, 1280u);
  EXPECT_EQ(g_seen[0].height * 8, 480u);
  EXPECT_EQ(g_seen[1].width, want[1].w);
  EXPECT_EQ(g_seen[1].height, want[1].h);
}

TEST_F(VideoRenderManagerComponent, GetStateZeroesImplausibleValuesButSucceeds) {
  const uint32_t id = Add();
  std::vector<uint8_t> frame = CodedFrame(80, 45, true);
  ASSERT_EQ(m_manager->WriteData(id, frame.data(), uint32_t(frame.size()), nullptr), S_OK);  // builds the proxy
  struct Case {
    uint32_t width;
    uint32_t wantWidth, wantRate;
  };
  for (const Case& c : {Case{640, 640, 25}, Case{4096, 4096, 25}, Case{4097, 0, 0}}) {
    SCOPED_TRACE(c.width);
    g_stateWidth = c.width;
    VideoRenderState state{};
    ASSERT_EQ(m_manager->GetState(id, &state), S_OK);
    EXPECT_EQ(state.dwWidth, c.wantWidth);
    EXPECT_EQ(state.nFrameRate, c.wantRate);
    EXPECT_EQ(state.bStateFlag, 1) << "the flag is kept";
  }
  EXPECT_TRUE(avdevicetest::Logged(
      "GetState error:dwWidth[4097],dwHeight[360],nFrameRate[25],nBitrate[800000],nEncoderID[3]"));
  EXPECT_EQ(m_manager->GetState(id, nullptr), E_POINTER);
  VideoRenderState state{};
  EXPECT_EQ(m_manager->GetState(99, &state), E_FAIL);
}

TEST_F(VideoRenderManagerComponent, ReservedSlotsAndPlacementAnswerOk) {
  auto* manager = m_manager;
  const uint32_t id = Add();
  VideoRenderRect rect{1, 2, 3, 4};
  EXPECT_EQ(manager->SetRenderPos(id, &rect), S_OK);
  EXPECT_EQ(manager->Reserved1(), S_OK);
  EXPECT_EQ(manager->Reserved2(), S_OK);
  EXPECT_EQ(manager->SetTemporalSvc(id, 1), S_OK);
  EXPECT_EQ(manager->SetRawDataCallback(99, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(manager->SetRenderWnd(99, kWindow), S_OK);
  EXPECT_EQ(manager->GetWndRect(id, nullptr), E_POINTER);
  EXPECT_EQ(manager->GetRenderWinPos(id, nullptr), E_POINTER);
  EXPECT_EQ(manager->SetRenderRect(id, nullptr), E_POINTER);
  uint32_t size = 10;
  EXPECT_EQ(manager->ReadLastFrame(id, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(manager->ReadLastFrame(99, nullptr, &size), E_FAIL);
  EXPECT_EQ(size, 0u);
}

}  // namespace

namespace {

TEST_F(VideoRenderManagerComponent, PausingACodedVideoRenderTwiceReportsTheChangeOnce) {
  wvideo::SetCodedProxyFactory(nullptr);  // the coded-video proxy itself
  const uint32_t id = Add();
  EXPECT_EQ(m_manager->PauseRender(id, true), S_OK);
  EXPECT_EQ(m_manager->PauseRender(id, true), E_FAIL);
  EXPECT_EQ(m_manager->PauseRender(id, false), S_OK);
  EXPECT_EQ(m_manager->PauseRender(99, true), E_FAIL);
  uint32_t a = 1, b = 1, c = 1, d = 1;
  EXPECT_EQ(m_manager->StartStatistic(id), S_OK);
  EXPECT_EQ(m_manager->GetStatistic(id, &a, &b, &c, &d), S_OK);
  EXPECT_EQ(m_manager->GetStatistic(99, &a, &b, &c, &d), E_FAIL);
  EXPECT_EQ(m_manager->StartFrameRateReport(id, 1000, 3), S_OK);
  EXPECT_EQ(m_manager->StopFrameRateReport(99), E_FAIL);
}

}  // namespace
