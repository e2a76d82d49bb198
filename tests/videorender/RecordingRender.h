#pragma once
// Test peers of the render layer: a render that records what it is asked and answers
// configured rectangles, and the hooks that put it (and a recording raw proxy) in place.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"

namespace rendertest {

// The window handle the tests give renders (never dereferenced by the null or test renders).
inline void* const kWindow = reinterpret_cast<void*>(0x1000);

// A thread-safe list of call names.
class CallLog {
 public:
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.push_back(call);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::string> out;
    out.swap(m_calls);
    return out;
  }
  size_t Count(const std::string& call) {
    std::lock_guard<std::mutex> guard(m_mutex);
    size_t n = 0;
    for (const auto& c : m_calls) n += c == call ? 1 : 0;
    return n;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

// What the next recording render answers.
struct RenderGeometry {
  wvideo::RenderRect window{0, 0, 640, 480};
  wvideo::RenderRect monitor{0, 0, 1920, 1080};
  double monitorWidth = 0;
  double monitorHeight = 0;
};

CallLog& RenderCalls();
RenderGeometry& NextGeometry();
// The bytes of the last picture drawn, and where they were.
struct DrawnPicture {
  std::vector<uint8_t> bytes;
  const uint8_t* pointer = nullptr;
};
DrawnPicture LastDrawn();

class RecordingRender : public wvideo::RenderBase {
 public:
  RecordingRender();
  bool Open(void*) override;
  void Draw(const uint8_t* picture, uint32_t length) override;
  void Close() override { RenderCalls().Add("Close"); }
  bool SetFormat(const BITMAPINFOHEADER* format) override;
  void SetRenderWnd(void*) override { RenderCalls().Add("SetRenderWnd"); }
  void SetDisplayMode(int mode) override { RenderCalls().Add("SetDisplayMode " + std::to_string(mode)); }
  void GetRenderRect(wvideo::RenderRect* out) override { *out = m_geometry.window; }
  void GetWndRect(wvideo::RenderRect* out) override { *out = m_geometry.window; }
  void GetMonitorRect(wvideo::RenderRect* out) override { *out = m_geometry.monitor; }
  void GetMonitorSize(double* w, double* h) override {
    *w = m_geometry.monitorWidth;
    *h = m_geometry.monitorHeight;
  }
  void GetVideoOrg(int32_t* xy) override { xy[0] = xy[1] = 0; }
  void GetVideoOrg2(int64_t*) override {}
  void OnShow(bool show) override { RenderCalls().Add(show ? "OnShow 1" : "OnShow 0"); }
  void SetRenderPos(const wvideo::RenderRect& r) override {
    RenderCalls().Add("SetRenderPos " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom));
  }

 private:
  // Live: tests change the geometry between calls.
  RenderGeometry& m_geometry;
};

// Installs the recording render as the platform render for the test's life.
class RecordingRenderScope {
 public:
  RecordingRenderScope();
  ~RecordingRenderScope();
};

}  // namespace rendertest

namespace rendertest {

// A raw proxy that records the calls the wrapper replays and the ticks it gets. Ticks
// report `TickNext()` as the next wait and last `TickSleepMs()` (or a random time up to
// `TickRandomMaxMs()` when that is set).
class RecordingProxy : public wvideo::RenderProxyRawVideo {
 public:
  RecordingProxy(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid);
  ~RecordingProxy() override;

  void Start() override;
  void Stop() override;
  void WriteFrame(const VideoSampleInfo* frame) override;
  int PauseRender(bool pause) override;
  void Show(bool show) override;
  void SetDisplayMode(uint8_t mode) override;
  void SetRawDataCallback(uint64_t user, wvideo::RenderRawDataCallback data,
                          wvideo::RenderWindowSizeCallback size) override;
  void SetSyncTime(IPlaySyncTime* clock) override;
  void SetReversedDataCallback(IReversedDataCb* callback) override;
  void SetCommonDataSink(ICommonDataSink* sink) override;
  bool SetRenderRect(const wvideo::RenderRect* rect) override;
  void SetRenderPos(const wvideo::RenderRect* rect) override;
  HRESULT StartStatistic() override;
  HRESULT StartStuckStatistic() override;
  HRESULT StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) override;
  void RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) override;
  void DoDrawLastFrame() override;
  void Flush() override;

 private:
  void Add(const std::string& call);
  std::atomic<bool> m_stopped{false};
};

CallLog& ProxyCalls();
std::atomic<uint32_t>& TickNext();
std::atomic<uint32_t>& TickElapsed();
std::atomic<uint32_t>& TickSleepMs();
std::atomic<uint32_t>& TickRandomMaxMs();
// Ticks seen per render, the "now" of the last tick, ticks that ran into their proxy's
// stop, and ticks in progress.
uint64_t TicksOf(uint32_t renderId);
std::atomic<uint32_t>& LastTickNow();
std::atomic<uint64_t>& TicksOverlappingStop();
std::atomic<int>& TicksRunning();

// Installs the recording render and proxy and resets the counters.
class RecordingProxyScope : public RecordingRenderScope {
 public:
  RecordingProxyScope();
  ~RecordingProxyScope();
};

}  // namespace rendertest
