#pragma once
// All renders of one component, reached by render id, and the wrapper around each.
//
// Lock order of the render layer, taken only in this order:
//   manager lock -> executor centre lock -> executor lock -> wrapper lock -> proxy locks
//
// RenderProxyManager: any thread (user interface, media receivers). The manager lock
// guards the id counter and the render map. Wrappers are shared: a caller that found one
// keeps it alive until its call returns, so DestroyRender never frees a wrapper under a
// caller's feet; executors hold plain pointers and are taken off first.
//
// RenderProxyWrapper: remembers the caller's settings and rebuilds its proxy whenever
// the data type of the frames changes, replaying the settings into the new proxy. The
// wrapper lock guards the proxy pointer and the settings, so a proxy is never replaced
// during a call or a tick. WriteFrame is the exception: it calls the raw-data callback,
// which may call back into the wrapper or wait on a lock whose holder calls the wrapper,
// so it writes to its own reference to the proxy after leaving the lock. A proxy
// replaced meanwhile lives on until that write returns. RenderTick does the same: the
// callbacks of a tick may destroy or add renders.
//
// The manager's byte-object pool is shared by the coded proxies of all its renders (the
// pool has its own lock); wrappers and proxies hold it too, so one that outlives the
// manager (a caller's reference) still releases its frames into a live pool.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "Sonvix/WVideo/Render/IVideoRenderProxy.h"
#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "Sonvix/WVideo/Render/render_proxy_exe.h"
#include "Sonvix/WVncMP/jwutil/JwBytesObjectPool.h"
#include "base/WBaseNotify.h"
#include "base/WLock.h"

namespace wvideo {

// Makes the proxy for raw pictures; tests put a recording proxy in its place. Null
// restores the default (RenderProxyRawVideo).
using RawProxyFactory = RenderProxyBase* (*)(uint32_t renderId, void* window, const WBASE_NOTIFY* notify,
                                             uint32_t stmid);
void SetRawProxyFactory(RawProxyFactory factory);
// The same for coded frames (default RenderProxyCodecVideo).
void SetCodedProxyFactory(RawProxyFactory factory);

// The record of coded bytes: size (units of 8 pixels) and key-frame bit from the first
// little-endian word, or the size from the picture format when given; type "H264".
VideoSampleInfo BuildCodedFrameRecord(const uint8_t* data, uint32_t length, const BITMAPINFOHEADER* format);

class RenderProxyWrapper : public IVideoRenderProxy, public std::enable_shared_from_this<RenderProxyWrapper> {
 public:
  // Without a pool each coded proxy makes its own.
  RenderProxyWrapper(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid, uint32_t format,
                     std::shared_ptr<jwutil::JwBytesObjectPool> pool = nullptr);
  ~RenderProxyWrapper() override;

  void Start() override {}
  void Stop() override;
  void WriteFrame(const VideoSampleInfo* frame) override;
  int SavePicture(const wchar_t* path) override;
  int PauseRender(bool pause) override;
  void Show(bool show) override;
  int ReadLastFrame(uint8_t* buffer, uint32_t* length) override;
  HRESULT ReadLastPicture(uint8_t* buffer, uint32_t length, uint32_t* outLength, BITMAPINFOHEADER* format) override;
  void SetDisplayMode(uint8_t mode) override;
  void SetRenderWnd(void* window) override;
  void SetSyncTime(IPlaySyncTime* clock) override;
  void GetState(VideoRenderState* state) override;
  void SetRawDataCallback(uint64_t user, RenderRawDataCallback data, RenderWindowSizeCallback size) override;
  void ShowText(const wchar_t* text) override;
  void ShowText2(const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x, int32_t y) override;
  void ShowText3(int32_t index, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                 int32_t y) override;
  void OnDraw() override;
  void GetWndRect(RenderRect* out) override;
  void GetRenderWinPos(RenderRect* out) override;
  bool SetRenderRect(const RenderRect* rect) override;
  void SetRenderPos(const RenderRect* rect) override;
  void SetReversedDataCallback(IReversedDataCb* callback) override;
  void RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) override;
  bool IsPaused() override;
  void SetCommonDataSink(ICommonDataSink* sink) override;
  void SetForbidRender(bool forbid) override;
  void SetStateFlag(bool flag) override;
  HRESULT StartStatistic() override;
  HRESULT StopStatistic() override;
  HRESULT GetStatistic(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) override;
  HRESULT StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) override;
  HRESULT StopFrameRateReport() override;
  HRESULT StartStuckStatistic() override;
  HRESULT StopStuckStatistic() override;
  HRESULT GetStuckStatistic(const char* key, ICartonStatsSink* sink) override;

  uint32_t GetRenderId() const { return m_renderId; }
  uint32_t GetDataFormat();
  bool HasProxy();
  // Called by executors under their lock.
  void SetExecutor(RenderProxyExe* exe) { m_executor.store(exe); }
  RenderProxyExe* GetExecutor() const { return m_executor.load(); }
  // Runs a posted call on the executor thread.
  void RunPostedCall(const RenderExePostCallBaseArg& call);
  // Flushes the proxy's buffered frames on the executor when it has one, else at once.
  void PreDestroy();
  bool IsPreDestroyed() const { return m_preDestroyed.load(); }
  void SetPreDestroyed() { m_preDestroyed.store(true); }

 private:
  void ReBuildRender();

  uint32_t m_dataFormat;  // guarded by m_lock
  void* m_window;         // guarded by m_lock
  const uint32_t m_renderId;
  WBASE_NOTIFY m_notify;
  const uint32_t m_stmid;
  const std::shared_ptr<jwutil::JwBytesObjectPool> m_pool;
  std::shared_ptr<RenderProxyBase> m_proxy;  // guarded by m_lock
  // Remembered settings, guarded by m_lock.
  bool m_pause = false;
  bool m_show = true;
  bool m_buffered = true;
  uint8_t m_displayMode = 1;
  RenderRawDataCallback m_dataCallback = nullptr;
  uint64_t m_user = 0;
  IPlaySyncTime* m_syncTime = nullptr;
  bool m_renderRectSet = false;
  RenderRect m_renderRect{};
  bool m_renderPosSet = false;
  RenderRect m_renderPos{};
  ICommonDataSink* m_commonSink = nullptr;
  IReversedDataCb* m_reversedCallback = nullptr;
  bool m_statisticOn = false;
  bool m_stuckStatisticOn = false;
  bool m_frameRateReportOn = false;
  uint32_t m_reportInterval = 0;
  uint32_t m_reportParameter = 0;
  std::atomic<RenderProxyExe*> m_executor{nullptr};
  WBASELIB::WLock m_lock;
  std::atomic<bool> m_preDestroyed{false};
};

class RenderProxyManager {
 public:
  RenderProxyManager() = default;
  virtual ~RenderProxyManager();
  RenderProxyManager(const RenderProxyManager&) = delete;
  RenderProxyManager& operator=(const RenderProxyManager&) = delete;

  uint32_t AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t stmid, uint32_t format);
  // A window-less render; the sink and the format are not kept (it starts as "H264").
  uint32_t AddRender2(void* dataSink, uint32_t stmid, uint32_t format);
  void PreDestroyRender(uint32_t renderId);
  void DestroyRender(uint32_t renderId);
  void SetThreadNum(int n);
  // Null for unknown and pre-destroyed ids (both logged).
  std::shared_ptr<RenderProxyWrapper> FindRender(uint32_t renderId);
  // The frame record comes from the coded-frame header word (size in units of 8 pixels,
  // key frame bit); a picture format, when given, supplies the size instead.
  bool WriteData(uint32_t renderId, const uint8_t* data, uint32_t length, const BITMAPINFOHEADER* format,
                 bool forbidRender);
  bool WriteFrame(uint32_t renderId, const VideoSampleInfo* frame);
  bool WriteFrameToAll(const VideoSampleInfo* frame, bool forbidRender);
  uint32_t GetRenderCount();

  int PauseRender(uint32_t renderId, bool pause);
  bool Show(uint32_t renderId, bool show);
  bool SetDisplayMode(uint32_t renderId, uint8_t mode);
  bool SetSyncTime(uint32_t renderId, IPlaySyncTime* clock);
  bool SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback);
  bool ShowText(uint32_t renderId, const wchar_t* text);
  bool ShowText2(uint32_t renderId, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                 int32_t y);
  bool ShowText3(uint32_t renderId, int32_t index, const wchar_t* text, uint32_t colour, uint32_t num,
                 uint32_t den, int32_t x, int32_t y);
  bool OnDraw(uint32_t renderId);
  bool GetState(uint32_t renderId, VideoRenderState* state);
  bool GetWndRect(uint32_t renderId, RenderRect* out);
  bool GetRenderWinPos(uint32_t renderId, RenderRect* out);
  bool SetRenderRect(uint32_t renderId, const RenderRect* rect);
  // Kept by the render and given to each proxy it makes; false for an unknown render.
  bool SetRenderPos(uint32_t renderId, const RenderRect* rect);
  void SetRawDataCallback(uint32_t renderId, uint64_t user, RenderRawDataCallback data,
                          RenderWindowSizeCallback size);
  void SetRenderWnd(uint32_t renderId, void* window);
  int SavePicture(uint32_t renderId, const wchar_t* path);
  int ReadLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* length);
  HRESULT ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length, uint32_t* outLength,
                          BITMAPINFOHEADER* format);
  HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink);
  HRESULT StartStatistic(uint32_t renderId);
  HRESULT StopStatistic(uint32_t renderId);
  HRESULT GetStatistic(uint32_t renderId, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);
  HRESULT StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t parameter);
  HRESULT StopFrameRateReport(uint32_t renderId);
  HRESULT StartStuckStatistic(uint32_t renderId);
  HRESULT StopStuckStatistic(uint32_t renderId);
  HRESULT GetStuckStatistic(uint32_t renderId, const char* key, ICartonStatsSink* sink);
  HRESULT SetStateFlag(uint32_t renderId, bool flag);

  CRenderExeCenter* GetExeCenter() { return &m_center; }
  // The pool the coded proxies of this manager take frame copies from.
  jwutil::JwBytesObjectPool* GetBytesPool() { return m_pool.get(); }

 private:
  // Runs fn on the wrapper it finds (holding a reference, not the manager lock); E_FAIL
  // when not found.
  template <typename Fn>
  HRESULT Locked(uint32_t renderId, Fn fn);

  uint32_t m_nextId = 1;  // guarded by m_lock
  const std::shared_ptr<jwutil::JwBytesObjectPool> m_pool = std::make_shared<jwutil::JwBytesObjectPool>();
  WBASELIB::WLock m_lock;
  std::map<uint32_t, std::shared_ptr<RenderProxyWrapper>> m_renders;  // guarded by m_lock
  std::atomic<int> m_threadNum{0};
  CRenderExeCenter m_center;
};

}  // namespace wvideo
