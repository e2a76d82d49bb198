/*
 * Creates, finds, feeds and destroys video renders by numeric id. RenderProxyManager holds the
 * wrappers by shared_ptr in a map: a call on a render looks it up under the manager lock, releases
 * that lock, then works on the wrapper. RenderProxyWrapper guards one proxy with its own lock and
 * stores settings, so it can replace the proxy when a frame's format changes and replay them.
 * Frames and ticks reach the proxy on a copied reference outside the wrapper lock, because their
 * callbacks may come back into the manager. Executors hold plain wrapper pointers, so a render
 * leaves its executor before the manager's reference to it goes.
 */
#include "Sonvix/WVideo/Render/render_proxy_manager.h"

#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_coded_video.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "Sonvix/WVideo/WVideo.h"

namespace wvideo {

namespace {

// Null selects the built-in proxy classes. Atomic, so a factory can be set while another thread is
// building a proxy.
std::atomic<RawProxyFactory> g_rawFactory{nullptr};
std::atomic<RawProxyFactory> g_codedFactory{nullptr};

// Picks the proxy class by format: H264 and H265 take the coded path, every other value the raw
// one. A set factory wins over the built-in class and is not given the pool. The caller takes
// ownership of the result, and ReBuildRender copes with a factory that answers null.
RenderProxyBase* MakeProxy(uint32_t format, uint32_t renderId, void* window, const WBASE_NOTIFY* notify,
                           uint32_t stmid, const std::shared_ptr<jwutil::JwBytesObjectPool>& pool) {
  if (format == WVideo::FOURCC_H264 || format == WVideo::FOURCC_H265) {
    if (RawProxyFactory factory = g_codedFactory.load()) return factory(renderId, window, notify, stmid);
    return new RenderProxyCodecVideo(renderId, window, notify, stmid, pool);
  }
  if (RawProxyFactory factory = g_rawFactory.load()) return factory(renderId, window, notify, stmid);
  return new RenderProxyRawVideo(renderId, window, notify, stmid);
}

}  // namespace

// Affects only proxies built from now on; an existing one stays until its wrapper rebuilds.
// Passing null brings the built-in class back.
void SetRawProxyFactory(RawProxyFactory factory) { g_rawFactory.store(factory); }
void SetCodedProxyFactory(RawProxyFactory factory) { g_codedFactory.store(factory); }

// Fills a frame record from the first four bytes of the data, read as a little-endian word: bit 4
// is the key-frame flag, bits 8 to 19 the width, bits 20 to 31 the height. Bytes 10 80 87 43 (hex)
// give 0x43878010, so a key frame of 0x780 by 0x438, that is 1920 by 1080. With null or shorter
// data these fields stay zero unless a format is given.
VideoSampleInfo BuildCodedFrameRecord(const uint8_t* data, uint32_t length, const BITMAPINFOHEADER* format) {
  VideoSampleInfo frame{};
  // The header word is read only when all four bytes are there.
  if (data && length >= 4) {
    const uint32_t word = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                          uint32_t(data[3]) << 24;
    frame.width = (word >> 8) & 0xFFF;
    frame.height = word >> 20;
    frame.keyFrame = uint8_t((word >> 4) & 1);
  }
  // The caller's format wins over the size in the word; the key-frame flag still comes from the
  // word alone.
  if (format) {
    frame.width = uint32_t(format->biWidth);
    frame.height = uint32_t(format->biHeight);
  }
  frame.dataType = WVideo::FOURCC_H264;
  // The record borrows the buffer, so the data must stay valid for as long as the record is used.
  // The const_cast is there only because the record's field is not const.
  frame.data = const_cast<uint8_t*>(data);
  frame.length = length;
  return frame;
}

// ---- wrapper ----

RenderProxyWrapper::RenderProxyWrapper(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid,
                                       uint32_t format, std::shared_ptr<jwutil::JwBytesObjectPool> pool)
    : m_dataFormat(format), m_window(window), m_renderId(renderId), m_stmid(stmid), m_pool(std::move(pool)) {
  // The proxy is given the address of this copy, not of the caller's structure, which may
  // therefore go away once the constructor returns.
  if (notify) m_notify = *notify;
  ReBuildRender();
}

RenderProxyWrapper::~RenderProxyWrapper() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_proxy.reset();
}

// Replaces the proxy with a new one for the current m_dataFormat and m_window, then replays the
// stored settings on it. WriteFrame calls this with m_lock already held, so the lock has to be
// re-entrant.
void RenderProxyWrapper::ReBuildRender() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_proxy) {
    // The reset drops only the wrapper's reference: a WriteFrame or RenderTick in progress on
    // another thread holds its own copy and keeps the old proxy alive until it returns. The Flush
    // therefore cannot be left to the destructor.
    m_proxy->Flush();
    m_proxy.reset();
  }
  // Without a window, or for text, the wrapper stays without a proxy. The setters go on storing
  // values meanwhile, and the next rebuild that makes a proxy applies them.
  if (!m_window || m_dataFormat == WVideo::FOURCC_TEXT) return;
  m_proxy.reset(MakeProxy(m_dataFormat, m_renderId, m_window, &m_notify, m_stmid, m_pool));
  if (!m_proxy) return;
  m_proxy->Start();
  // A new proxy knows nothing of earlier calls, so a setting that must survive a change of format
  // needs a stored field and a line here.
  m_proxy->Show(m_show);
  m_proxy->PauseRender(m_pause);
  m_proxy->SetDisplayMode(m_displayMode);
  m_proxy->SetRawDataCallback(m_user, m_dataCallback, nullptr);
  m_proxy->SetSyncTime(m_syncTime);
  m_proxy->SetReversedDataCallback(m_reversedCallback);
  m_proxy->SetCommonDataSink(m_commonSink);
  m_proxy->SetBuffered(m_buffered);
  // The rectangles are replayed only once a caller has set them; otherwise the new proxy keeps its
  // own defaults. The statistics below likewise start only if they were on.
  if (m_renderRectSet) m_proxy->SetRenderRect(&m_renderRect);
  if (m_renderPosSet) m_proxy->SetRenderPos(&m_renderPos);
  if (m_statisticOn) m_proxy->StartStatistic();
  if (m_stuckStatisticOn) m_proxy->StartStuckStatistic();
  if (m_frameRateReportOn) m_proxy->StartFrameRateReport(m_reportInterval, m_reportParameter);
}

uint32_t RenderProxyWrapper::GetDataFormat() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_dataFormat;
}

bool RenderProxyWrapper::HasProxy() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_proxy != nullptr;
}

void RenderProxyWrapper::Stop() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_proxy) m_proxy->Stop();
}

// Hands a frame to the proxy, first rebuilding the proxy if there is none or if the frame has
// another format. For example, an H265 frame on an H264 wrapper replaces the proxy, and that same
// frame is then the first one the new proxy gets. The frame is dropped when the rebuild makes no
// proxy, as with no window.
void RenderProxyWrapper::WriteFrame(const VideoSampleInfo* frame) {
  if (!frame) return;
  std::shared_ptr<RenderProxyBase> proxy;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (frame->dataType != m_dataFormat || !m_proxy) {
      WVideo_Log(__FILE__, __LINE__,
                 "WriteFitAllType ReBuildRender stmid:%d, dataType:%d,  m_DataFormat:%d, render:%p", int(m_stmid),
                 int(frame->dataType), int(m_dataFormat), static_cast<void*>(m_proxy.get()));
      // Set before the rebuild, which chooses the proxy class by this field.
      m_dataFormat = frame->dataType;
      ReBuildRender();
      if (!m_proxy) return;
    }
    // The copy keeps the proxy alive after the lock is released, even if another thread rebuilds
    // in between.
    proxy = m_proxy;
  }
  // Outside the lock: the raw-data callback runs in here.
  proxy->WriteFrame(frame);
}

// Forwards under the wrapper lock, so a rebuild never deletes the proxy mid-call.
#define WITH_PROXY(expr, fallback)          \
  do {                                      \
    WBASELIB::WAutoLock guard_(&m_lock);    \
    if (!m_proxy) return fallback;          \
    return expr;                            \
  } while (0)

// The macro returns from the method itself, so nothing placed after it would run. Here 0 is the
// answer when there is no proxy.
int RenderProxyWrapper::SavePicture(const wchar_t* path) { WITH_PROXY(m_proxy->SavePicture(path), 0); }

// The value is stored even without a proxy, so a pause asked for early takes effect when one is
// built. The other storing setters follow the same pattern.
int RenderProxyWrapper::PauseRender(bool pause) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_pause = pause;
  return m_proxy ? m_proxy->PauseRender(pause) : 0;
}

void RenderProxyWrapper::Show(bool show) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_show = show;
  if (m_proxy) m_proxy->Show(show);
}

int RenderProxyWrapper::ReadLastFrame(uint8_t* buffer, uint32_t* length) {
  WITH_PROXY(m_proxy->ReadLastFrame(buffer, length), 0);
}

HRESULT RenderProxyWrapper::ReadLastPicture(uint8_t* buffer, uint32_t length, uint32_t* outLength,
                                            BITMAPINFOHEADER* format) {
  WITH_PROXY(m_proxy->ReadLastPicture(buffer, length, outLength, format), E_FAIL);
}

void RenderProxyWrapper::SetDisplayMode(uint8_t mode) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_displayMode = mode;
  if (m_proxy) m_proxy->SetDisplayMode(mode);
}

// Does not build a proxy itself: a wrapper that had no window gets its proxy at the next
// WriteFrame, which finds none and rebuilds. A null window is passed to an existing proxy, but a
// later rebuild then makes no new one.
void RenderProxyWrapper::SetRenderWnd(void* window) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_window = window;
  WVideo_Log(__FILE__, __LINE__, "SetRenderWnd %x", unsigned(reinterpret_cast<uintptr_t>(window)));
  if (m_proxy) m_proxy->SetRenderWnd(window);
}

// The plain pointer is kept and handed to each later proxy, so the clock must outlive the wrapper
// or be replaced before it goes away.
void RenderProxyWrapper::SetSyncTime(IPlaySyncTime* clock) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_syncTime = clock;
  if (m_proxy) m_proxy->SetSyncTime(clock);
}

// The empty fallback turns the macro's early exit into a plain return. Without a proxy *state is
// left untouched, so the caller should initialise it.
void RenderProxyWrapper::GetState(VideoRenderState* state) { WITH_PROXY(m_proxy->GetState(state), ); }

void RenderProxyWrapper::SetRawDataCallback(uint64_t user, RenderRawDataCallback data,
                                            RenderWindowSizeCallback size) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_user = user;
  m_dataCallback = data;
  if (m_proxy) m_proxy->SetRawDataCallback(user, data, size);
}

void RenderProxyWrapper::ShowText(const wchar_t* text) { WITH_PROXY(m_proxy->ShowText(text), ); }

void RenderProxyWrapper::ShowText2(const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                                   int32_t y) {
  WITH_PROXY(m_proxy->ShowText2(text, colour, num, den, x, y), );
}

void RenderProxyWrapper::ShowText3(int32_t index, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den,
                                   int32_t x, int32_t y) {
  WITH_PROXY(m_proxy->ShowText3(index, text, colour, num, den, x, y), );
}

// With a running executor this only queues the draw and returns; RunPostedCall performs it later
// on the executor's thread. Without one the proxy draws on the calling thread, under the wrapper
// lock.
void RenderProxyWrapper::OnDraw() {
  // An executor that never started (window-less renders at thread number 0) would keep
  // the record forever: the call runs at once then.
  RenderProxyExe* exe = m_executor.load();
  if (exe && exe->IsRunning()) {
    exe->PostCall(this, RenderExePostCallBaseArg::kDraw, 0, 0);
    return;
  }
  WITH_PROXY(m_proxy->OnDraw(), );
}

// Flushes the proxy by the same two routes as OnDraw. The wrapper and its proxy stay in place
// until DestroyRender.
void RenderProxyWrapper::PreDestroy() {
  RenderProxyExe* exe = m_executor.load();
  if (exe && exe->IsRunning()) {
    exe->PostCall(this, RenderExePostCallBaseArg::kFlush, 0, 0);
    return;
  }
  WITH_PROXY(m_proxy->Flush(), );
}

// Carries out a record queued by RenderProxyExe::PostCall. It acts on the proxy present now, which
// may be a newer one than when the call was posted; with no proxy, or an unknown type, the record
// has no effect.
void RenderProxyWrapper::RunPostedCall(const RenderExePostCallBaseArg& call) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_proxy) return;
  switch (call.type) {
    case RenderExePostCallBaseArg::kPause:
      m_proxy->PauseRender(call.value != 0);
      break;
    case RenderExePostCallBaseArg::kDraw:
      m_proxy->OnDraw();
      break;
    case RenderExePostCallBaseArg::kSetWindow:
      // The window handle travels as an integer in the record's 64-bit pointer field.
      m_proxy->SetRenderWnd(reinterpret_cast<void*>(call.pointer));
      break;
    case RenderExePostCallBaseArg::kDisplayMode:
      m_proxy->SetDisplayMode(uint8_t(call.value));
      break;
    case RenderExePostCallBaseArg::kFlush:
      m_proxy->Flush();
      break;
    default:
      break;
  }
}

void RenderProxyWrapper::GetWndRect(RenderRect* out) { WITH_PROXY(m_proxy->GetWndRect(out), ); }

void RenderProxyWrapper::GetRenderWinPos(RenderRect* out) { WITH_PROXY(m_proxy->GetRenderWinPos(out), ); }

// False without a proxy, yet the rectangle is kept and applied at the next rebuild. A null rect is
// passed on to the proxy but does not replace the stored one.
bool RenderProxyWrapper::SetRenderRect(const RenderRect* rect) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (rect) {
    m_renderRect = *rect;
    m_renderRectSet = true;
  }
  return m_proxy ? m_proxy->SetRenderRect(rect) : false;
}

void RenderProxyWrapper::SetRenderPos(const RenderRect* rect) {
  if (!rect) return;
  WBASELIB::WAutoLock guard(&m_lock);
  m_renderPos = *rect;
  m_renderPosSet = true;
  if (m_proxy) m_proxy->SetRenderPos(rect);
}

void RenderProxyWrapper::SetReversedDataCallback(IReversedDataCb* callback) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_proxy) m_proxy->SetReversedDataCallback(callback);
  m_reversedCallback = callback;
}

// Without a proxy neither *elapsed nor *next is written, so the caller must set both beforehand.
void RenderProxyWrapper::RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) {
  std::shared_ptr<RenderProxyBase> proxy;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    proxy = m_proxy;
  }
  // Outside the lock: the tick's callbacks run in here, and may destroy this wrapper's
  // render (its executor keeps the wrapper until the pass ends).
  if (proxy) proxy->RenderTick(now, elapsed, next);
}

// A wrapper without a proxy counts as paused, whatever m_pause holds.
bool RenderProxyWrapper::IsPaused() { WITH_PROXY(m_proxy->IsPaused(), true); }

void RenderProxyWrapper::SetCommonDataSink(ICommonDataSink* sink) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_commonSink = sink;
  if (m_proxy) m_proxy->SetCommonDataSink(sink);
}

void RenderProxyWrapper::SetForbidRender(bool forbid) { WITH_PROXY(m_proxy->SetForbidRender(forbid), ); }

void RenderProxyWrapper::SetStateFlag(bool flag) { WITH_PROXY(m_proxy->SetStateFlag(flag), ); }

// E_FAIL here means only that there is no proxy yet or that the proxy refused. The request is
// remembered, and a later rebuild starts the statistic. The frame-rate report and the stuck
// statistic work the same way.
HRESULT RenderProxyWrapper::StartStatistic() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_statisticOn = true;
  return m_proxy ? m_proxy->StartStatistic() : E_FAIL;
}

HRESULT RenderProxyWrapper::StopStatistic() {
  WBASELIB::WAutoLock guard(&m_lock);
  // Cleared even without a proxy, or the next rebuild would start the statistic again.
  m_statisticOn = false;
  return m_proxy ? m_proxy->StopStatistic() : E_FAIL;
}

HRESULT RenderProxyWrapper::GetStatistic(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  WITH_PROXY(m_proxy->GetStatistic(a, b, c, d), E_FAIL);
}

// Keeps the latest arguments for the replay: a call with 1000 and 5 before a proxy exists answers
// E_FAIL, and the rebuild then starts the report with 1000 and 5.
HRESULT RenderProxyWrapper::StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_frameRateReportOn = true;
  m_reportInterval = intervalMs;
  m_reportParameter = parameter;
  return m_proxy ? m_proxy->StartFrameRateReport(intervalMs, parameter) : E_FAIL;
}

HRESULT RenderProxyWrapper::StopFrameRateReport() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_frameRateReportOn = false;
  return m_proxy ? m_proxy->StopFrameRateReport() : E_FAIL;
}

HRESULT RenderProxyWrapper::StartStuckStatistic() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_stuckStatisticOn = true;
  return m_proxy ? m_proxy->StartStuckStatistic() : E_FAIL;
}

HRESULT RenderProxyWrapper::StopStuckStatistic() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_stuckStatisticOn = false;
  return m_proxy ? m_proxy->StopStuckStatistic() : E_FAIL;
}

HRESULT RenderProxyWrapper::GetStuckStatistic(const char* key, ICartonStatsSink* sink) {
  WITH_PROXY(m_proxy->GetStuckStatistic(key, sink), E_FAIL);
}

#undef WITH_PROXY

// ---- manager ----

RenderProxyManager::~RenderProxyManager() {
  // The ids are copied first because DestroyRender erases from m_renders, which would invalidate
  // an iterator over it, and because it must be called without the manager lock.
  std::vector<uint32_t> ids;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    for (const auto& entry : m_renders) ids.push_back(entry.first);
  }
  for (uint32_t id : ids) DestroyRender(id);
  // The executors stop last, so they are still there while the renders are being taken off them.
  m_center.StopAll();
}

// Reserves an id, builds the wrapper, gives it to an executor if the thread number is above 0,
// starts it and enters it in the map last. Until then FindRender answers null for the new id.
uint32_t RenderProxyManager::AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t stmid, uint32_t format) {
  uint32_t id = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    // The id is taken in a short lock of its own: concurrent adds get different ids, and the
    // manager lock is not held while the proxy is built or the centre's lock is taken.
    id = m_nextId++;
  }
  WVideo_Log(__FILE__, __LINE__, "AddRender enter hwnd:%p, stdmid:%d, renderid:%d", window, int(stmid), int(id));
  const bool useExecutors = m_threadNum.load() > 0;
  // Comes before StartRender, which needs the centre set up to place the render on an executor.
  if (useExecutors) m_center.CheckInit();
  auto wrapper = std::make_shared<RenderProxyWrapper>(id, window, notify, stmid, format, m_pool);
  if (useExecutors) m_center.StartRender(wrapper.get());
  wrapper->Start();
  WBASELIB::WAutoLock guard(&m_lock);
  m_renders.emplace(id, std::move(wrapper));
  return id;
}

// Adds a render with no window, so it has no proxy and its frames are dropped until SetRenderWnd
// supplies one. It is assigned to an executor whatever the thread number, unlike in AddRender.
uint32_t RenderProxyManager::AddRender2(void* /*dataSink*/, uint32_t stmid, uint32_t /*format*/) {
  uint32_t id = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    id = m_nextId++;
  }
  WVideo_Log(__FILE__, __LINE__, "AddRender2, stmid: %d, renderid:%d", int(stmid), int(id));
  auto wrapper = std::make_shared<RenderProxyWrapper>(id, nullptr, nullptr, stmid, WVideo::FOURCC_H264, m_pool);
  m_center.StartRender(wrapper.get());
  wrapper->Start();
  WBASELIB::WAutoLock guard(&m_lock);
  m_renders.emplace(id, std::move(wrapper));
  return id;
}

// Negative numbers count as 0: for -3 the centre gets 0, and AddRender, which tests for more than
// 0, uses no executor. Renders already assigned are not moved by the flag stored here.
void RenderProxyManager::SetThreadNum(int n) {
  m_threadNum.store(n);
  m_center.SetThreadNum(n > 0 ? uint32_t(n) : 0);
}

// The lookup behind the calls made by id. The returned reference keeps the wrapper alive after the
// lock is released, even if DestroyRender runs meanwhile. A pre-destroyed render counts as
// missing, though it is still in the map.
std::shared_ptr<RenderProxyWrapper> RenderProxyManager::FindRender(uint32_t renderId) {
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_renders.find(renderId);
  if (it != m_renders.end() && !it->second->IsPreDestroyed()) return it->second;
  if (it != m_renders.end()) WVideo_Log(__FILE__, __LINE__, "render is pre destoryed %d", int(renderId));
  WVideo_Log(__FILE__, __LINE__, "Warn Cannot find render id=%d object", int(renderId));
  return nullptr;
}

// First half of a two-step removal: the render is hidden from lookups, frames and the count, then
// flushed. It stays in the map until DestroyRender, which searches the map directly because
// FindRender no longer returns it.
void RenderProxyManager::PreDestroyRender(uint32_t renderId) {
  std::shared_ptr<RenderProxyWrapper> wrapper;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto it = m_renders.find(renderId);
    if (it == m_renders.end()) return;
    wrapper = it->second;
    wrapper->SetPreDestroyed();
  }
  // Outside the manager lock, since this may take the wrapper lock or post to the executor. A
  // caller that found the wrapper earlier can still be using it.
  wrapper->PreDestroy();
}

// Erases the render from the map first, so no new call can find it, then takes it off its
// executor. An unknown id, or a second call for the same one, does nothing. The local reference
// keeps the plain pointer given to the centre valid during the removal.
void RenderProxyManager::DestroyRender(uint32_t renderId) {
  WVideo_Log(__FILE__, __LINE__, "DestroyRender renderid:%d", int(renderId));
  std::shared_ptr<RenderProxyWrapper> wrapper;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto it = m_renders.find(renderId);
    if (it == m_renders.end()) return;
    wrapper = std::move(it->second);
    m_renders.erase(it);
  }
  // Whatever the thread number: a render of AddRender2 is on an executor even at 0.
  m_center.RemoveRender(wrapper.get());
  // The last holder deletes the wrapper (and its proxy, which stops it).
}

// Wraps coded bytes in a record that lives only for this call. The record is marked H264, so
// WriteFrame rebuilds a wrapper that holds another format.
bool RenderProxyManager::WriteData(uint32_t renderId, const uint8_t* data, uint32_t length,
                                   const BITMAPINFOHEADER* format, bool forbidRender) {
  std::shared_ptr<RenderProxyWrapper> wrapper = FindRender(renderId);
  if (!wrapper) return false;
  VideoSampleInfo frame = BuildCodedFrameRecord(data, length, format);
  wrapper->SetForbidRender(forbidRender);
  wrapper->WriteFrame(&frame);
  return true;
}

// True means that the render was found, not that the frame was shown: a null frame, or a wrapper
// left without a proxy, also gives true.
bool RenderProxyManager::WriteFrame(uint32_t renderId, const VideoSampleInfo* frame) {
  std::shared_ptr<RenderProxyWrapper> wrapper = FindRender(renderId);
  if (!wrapper) return false;
  wrapper->WriteFrame(frame);
  return true;
}

// Writes to the renders present when the list is copied. One destroyed during the loop is kept
// alive by its reference and may still get the frame; one added during it does not. The answer is
// true even when there are no renders.
bool RenderProxyManager::WriteFrameToAll(const VideoSampleInfo* frame, bool forbidRender) {
  // Written outside the manager lock: the raw-data callback runs in WriteFrame and may add
  // or destroy renders.
  std::vector<std::shared_ptr<RenderProxyWrapper>> renders;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    renders.reserve(m_renders.size());
    for (const auto& entry : m_renders) {
      if (!entry.second->IsPreDestroyed()) renders.push_back(entry.second);
    }
  }
  for (const auto& wrapper : renders) {
    wrapper->SetForbidRender(forbidRender);
    wrapper->WriteFrame(frame);
  }
  return true;
}

// Leaves out pre-destroyed renders that are still in the map: with three entries, one of them
// pre-destroyed, the answer is 2.
uint32_t RenderProxyManager::GetRenderCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  uint32_t count = 0;
  for (const auto& entry : m_renders) count += entry.second->IsPreDestroyed() ? 0 : 1;
  return count;
}

int RenderProxyManager::PauseRender(uint32_t renderId, bool pause) {
  WVideo_Log(__FILE__, __LINE__, "PauseRender renderid=%d, bpause:%d", int(renderId), int(pause));
  auto wrapper = FindRender(renderId);
  return wrapper ? wrapper->PauseRender(pause) : 0;
}

// Relies on the calling method naming its parameter renderId. True means only that the render was
// found: the wrapper's own result is dropped, so SetRenderRect gives true here even where the
// wrapper answered false for want of a proxy.
#define FORWARD_BOOL(call)            \
  do {                                \
    auto wrapper = FindRender(renderId); \
    if (!wrapper) return false;       \
    wrapper->call;                    \
    return true;                      \
  } while (0)

bool RenderProxyManager::Show(uint32_t renderId, bool show) { FORWARD_BOOL(Show(show)); }
bool RenderProxyManager::SetDisplayMode(uint32_t renderId, uint8_t mode) { FORWARD_BOOL(SetDisplayMode(mode)); }
bool RenderProxyManager::SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) { FORWARD_BOOL(SetSyncTime(clock)); }
bool RenderProxyManager::SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) {
  FORWARD_BOOL(SetReversedDataCallback(callback));
}
bool RenderProxyManager::ShowText(uint32_t renderId, const wchar_t* text) { FORWARD_BOOL(ShowText(text)); }
bool RenderProxyManager::ShowText2(uint32_t renderId, const wchar_t* text, uint32_t colour, uint32_t num,
                                   uint32_t den, int32_t x, int32_t y) {
  FORWARD_BOOL(ShowText2(text, colour, num, den, x, y));
}
bool RenderProxyManager::ShowText3(uint32_t renderId, int32_t index, const wchar_t* text, uint32_t colour,
                                   uint32_t num, uint32_t den, int32_t x, int32_t y) {
  FORWARD_BOOL(ShowText3(index, text, colour, num, den, x, y));
}
bool RenderProxyManager::OnDraw(uint32_t renderId) { FORWARD_BOOL(OnDraw()); }
// A found render without a proxy gives true and leaves *state as it was. GetWndRect and
// GetRenderWinPos behave the same way with their output.
bool RenderProxyManager::GetState(uint32_t renderId, VideoRenderState* state) {
  if (!state) return false;
  FORWARD_BOOL(GetState(state));
}
bool RenderProxyManager::GetWndRect(uint32_t renderId, RenderRect* out) {
  if (!out) return false;
  FORWARD_BOOL(GetWndRect(out));
}
bool RenderProxyManager::GetRenderWinPos(uint32_t renderId, RenderRect* out) {
  if (!out) return false;
  FORWARD_BOOL(GetRenderWinPos(out));
}
bool RenderProxyManager::SetRenderRect(uint32_t renderId, const RenderRect* rect) {
  if (!rect) return false;
  FORWARD_BOOL(SetRenderRect(rect));
}

bool RenderProxyManager::SetRenderPos(uint32_t renderId, const RenderRect* rect) {
  if (!rect) return false;
  FORWARD_BOOL(SetRenderPos(rect));
}

#undef FORWARD_BOOL

void RenderProxyManager::SetRawDataCallback(uint32_t renderId, uint64_t user, RenderRawDataCallback data,
                                            RenderWindowSizeCallback size) {
  if (auto wrapper = FindRender(renderId)) wrapper->SetRawDataCallback(user, data, size);
}

void RenderProxyManager::SetRenderWnd(uint32_t renderId, void* window) {
  if (auto wrapper = FindRender(renderId)) wrapper->SetRenderWnd(window);
}

// An unknown id and a wrapper without a proxy both give 0.
int RenderProxyManager::SavePicture(uint32_t renderId, const wchar_t* path) {
  auto wrapper = FindRender(renderId);
  return wrapper ? wrapper->SavePicture(path) : 0;
}

int RenderProxyManager::ReadLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* length) {
  auto wrapper = FindRender(renderId);
  return wrapper ? wrapper->ReadLastFrame(buffer, length) : 0;
}

HRESULT RenderProxyManager::ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length,
                                            uint32_t* outLength, BITMAPINFOHEADER* format) {
  auto wrapper = FindRender(renderId);
  return wrapper ? wrapper->ReadLastPicture(buffer, length, outLength, format) : E_FAIL;
}

// S_OK also when there is no proxy yet: the wrapper stores the sink and a rebuild passes it on.
// The plain pointer must stay valid for as long as it is stored.
HRESULT RenderProxyManager::SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) {
  auto wrapper = FindRender(renderId);
  if (!wrapper) return E_FAIL;
  wrapper->SetCommonDataSink(sink);
  return S_OK;
}

// Runs fn on the found wrapper, on the calling thread and before returning, which is why the
// lambdas below can capture their arguments by reference. E_FAIL for an unknown id cannot be told
// from the E_FAIL of a wrapper without a proxy.
template <typename Fn>
HRESULT RenderProxyManager::Locked(uint32_t renderId, Fn fn) {
  // The found reference keeps the wrapper alive; the manager lock is not held into the
  // render's locks, which a tick's callbacks hold while they call the manager.
  auto wrapper = FindRender(renderId);
  return wrapper ? fn(*wrapper) : E_FAIL;
}

HRESULT RenderProxyManager::StartStatistic(uint32_t renderId) {
  return Locked(renderId, [](RenderProxyWrapper& w) { return w.StartStatistic(); });
}
HRESULT RenderProxyManager::StopStatistic(uint32_t renderId) {
  return Locked(renderId, [](RenderProxyWrapper& w) { return w.StopStatistic(); });
}
HRESULT RenderProxyManager::GetStatistic(uint32_t renderId, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  return Locked(renderId, [&](RenderProxyWrapper& w) { return w.GetStatistic(a, b, c, d); });
}
HRESULT RenderProxyManager::StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t parameter) {
  return Locked(renderId, [&](RenderProxyWrapper& w) { return w.StartFrameRateReport(intervalMs, parameter); });
}
HRESULT RenderProxyManager::StopFrameRateReport(uint32_t renderId) {
  return Locked(renderId, [](RenderProxyWrapper& w) { return w.StopFrameRateReport(); });
}
HRESULT RenderProxyManager::StartStuckStatistic(uint32_t renderId) {
  return Locked(renderId, [](RenderProxyWrapper& w) { return w.StartStuckStatistic(); });
}
HRESULT RenderProxyManager::StopStuckStatistic(uint32_t renderId) {
  return Locked(renderId, [](RenderProxyWrapper& w) { return w.StopStuckStatistic(); });
}
HRESULT RenderProxyManager::GetStuckStatistic(uint32_t renderId, const char* key, ICartonStatsSink* sink) {
  return Locked(renderId, [&](RenderProxyWrapper& w) { return w.GetStuckStatistic(key, sink); });
}
// The wrapper's method returns nothing, so the lambda supplies S_OK for any render found, with or
// without a proxy.
HRESULT RenderProxyManager::SetStateFlag(uint32_t renderId, bool flag) {
  return Locked(renderId, [&](RenderProxyWrapper& w) {
    w.SetStateFlag(flag);
    return S_OK;
  });
}

}  // namespace wvideo
