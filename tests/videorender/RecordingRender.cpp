#include "tests/videorender/RecordingRender.h"

namespace rendertest {

namespace {
std::mutex g_drawnMutex;
DrawnPicture g_drawn;
}  // namespace

CallLog& RenderCalls() {
  static CallLog log;
  return log;
}

RenderGeometry& NextGeometry() {
  static RenderGeometry geometry;
  return geometry;
}

DrawnPicture LastDrawn() {
  std::lock_guard<std::mutex> guard(g_drawnMutex);
  return g_drawn;
}

RecordingRender::RecordingRender() : m_geometry(NextGeometry()) {}

bool RecordingRender::Open(void*) {
  RenderCalls().Add("Open");
  return true;
}

void RecordingRender::Draw(const uint8_t* picture, uint32_t length) {
  RenderCalls().Add("Draw");
  std::lock_guard<std::mutex> guard(g_drawnMutex);
  g_drawn.bytes.assign(picture, picture + length);
  g_drawn.pointer = picture;
}

bool RecordingRender::SetFormat(const BITMAPINFOHEADER* format) {
  RenderCalls().Add("SetFormat " + std::to_string(format->biWidth) + "x" + std::to_string(format->biHeight));
  m_format = *format;
  return format->biWidth != 0 && format->biHeight != 0;
}

RecordingRenderScope::RecordingRenderScope() {
  NextGeometry() = RenderGeometry{};
  RenderCalls().Take();
  wvideo::SetPlatformRenderFactory([]() -> wvideo::RenderBase* { return new RecordingRender(); });
}

RecordingRenderScope::~RecordingRenderScope() { wvideo::SetPlatformRenderFactory(nullptr); }

}  // namespace rendertest

#include <chrono>
#include <map>
#include <random>
#include <thread>

namespace rendertest {

namespace {
std::mutex g_ticksMutex;
std::map<uint32_t, uint64_t> g_ticks;
}  // namespace

CallLog& ProxyCalls() {
  static CallLog log;
  return log;
}

#define COUNTER(type, name) \
  type& name() {            \
    static type value{0};   \
    return value;           \
  }
COUNTER(std::atomic<uint32_t>, TickNext)
COUNTER(std::atomic<uint32_t>, TickElapsed)
COUNTER(std::atomic<uint32_t>, TickSleepMs)
COUNTER(std::atomic<uint32_t>, TickRandomMaxMs)
COUNTER(std::atomic<uint32_t>, LastTickNow)
COUNTER(std::atomic<uint64_t>, TicksOverlappingStop)
COUNTER(std::atomic<int>, TicksRunning)
#undef COUNTER

uint64_t TicksOf(uint32_t renderId) {
  std::lock_guard<std::mutex> guard(g_ticksMutex);
  return g_ticks[renderId];
}

RecordingProxy::RecordingProxy(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid)
    : RenderProxyRawVideo(renderId, window, notify, stmid) {}

RecordingProxy::~RecordingProxy() { Add("~proxy"); }

void RecordingProxy::Add(const std::string& call) { ProxyCalls().Add(std::to_string(m_renderId) + " " + call); }

void RecordingProxy::Start() {
  Add("Start");
  RenderProxyRawVideo::Start();
}
void RecordingProxy::Stop() {
  m_stopped.store(true);
  Add("Stop");
  RenderProxyRawVideo::Stop();
}
void RecordingProxy::WriteFrame(const VideoSampleInfo* frame) {
  Add("WriteFrame");
  RenderProxyRawVideo::WriteFrame(frame);
}
int RecordingProxy::PauseRender(bool pause) {
  Add(std::string("PauseRender ") + (pause ? "1" : "0"));
  return RenderProxyRawVideo::PauseRender(pause);
}
void RecordingProxy::Show(bool show) {
  Add(std::string("Show ") + (show ? "1" : "0"));
  RenderProxyRawVideo::Show(show);
}
void RecordingProxy::SetDisplayMode(uint8_t mode) {
  Add("SetDisplayMode " + std::to_string(mode));
  RenderProxyRawVideo::SetDisplayMode(mode);
}
void RecordingProxy::SetRawDataCallback(uint64_t user, wvideo::RenderRawDataCallback data,
                                        wvideo::RenderWindowSizeCallback size) {
  Add("SetRawDataCallback " + std::to_string(user) + (size ? " size" : ""));
  RenderProxyRawVideo::SetRawDataCallback(user, data, size);
}
void RecordingProxy::SetSyncTime(IPlaySyncTime*) { Add("SetSyncTime"); }
void RecordingProxy::SetReversedDataCallback(IReversedDataCb*) { Add("SetReversedDataCallback"); }
void RecordingProxy::SetCommonDataSink(ICommonDataSink*) { Add("SetCommonDataSink"); }
bool RecordingProxy::SetRenderRect(const wvideo::RenderRect* rect) {
  Add("SetRenderRect " + std::to_string(rect->right));
  return RenderProxyRawVideo::SetRenderRect(rect);
}
void RecordingProxy::SetRenderPos(const wvideo::RenderRect* rect) {
  Add("SetRenderPos " + std::to_string(rect->left) + "," + std::to_string(rect->right));
  RenderProxyRawVideo::SetRenderPos(rect);
}
HRESULT RecordingProxy::StartStatistic() {
  Add("StartStatistic");
  return RenderProxyRawVideo::StartStatistic();
}
HRESULT RecordingProxy::StartStuckStatistic() {
  Add("StartStuckStatistic");
  return RenderProxyRawVideo::StartStuckStatistic();
}
HRESULT RecordingProxy::StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) {
  Add("StartFrameRateReport " + std::to_string(intervalMs) + " " + std::to_string(parameter));
  return RenderProxyRawVideo::StartFrameRateReport(intervalMs, parameter);
}
void RecordingProxy::DoDrawLastFrame() { Add("DoDrawLastFrame"); }
void RecordingProxy::Flush() {
  Add("Flush");
  RenderProxyRawVideo::Flush();
}

void RecordingProxy::RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) {
  ++TicksRunning();
  if (m_stopped.load()) ++TicksOverlappingStop();
  {
    std::lock_guard<std::mutex> guard(g_ticksMutex);
    ++g_ticks[m_renderId];
  }
  LastTickNow().store(now);
  uint32_t sleepMs = TickSleepMs().load();
  if (const uint32_t maxMs = TickRandomMaxMs().load()) {
    thread_local std::mt19937 random(std::random_device{}());
    // Mostly short ticks, now and then one of up to the maximum.
    sleepMs = random() % 40 == 0 ? random() % (maxMs + 1) : random() % 10;
  }
  if (sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
  if (m_stopped.load()) ++TicksOverlappingStop();
  *elapsed = TickElapsed().load();
  *next = TickNext().load();
  --TicksRunning();
}

RecordingProxyScope::RecordingProxyScope() {
  ProxyCalls().Take();
  TickNext() = 10;
  TickElapsed() = 0;
  TickSleepMs() = 0;
  TickRandomMaxMs() = 0;
  TicksOverlappingStop() = 0;
  {
    std::lock_guard<std::mutex> guard(g_ticksMutex);
    g_ticks.clear();
  }
  wvideo::SetRawProxyFactory([](uint32_t id, void* window, const WBASE_NOTIFY* notify,
                                uint32_t stmid) -> wvideo::RenderProxyBase* {
    return new RecordingProxy(id, window, notify, stmid);
  });
}

RecordingProxyScope::~RecordingProxyScope() { wvideo::SetRawProxyFactory(nullptr); }

}  // namespace rendertest
