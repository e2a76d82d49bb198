#pragma once
// The per-render interface: what a caller can do with one render reached by its id.
// The wrapper (render_proxy_manager.h) and the concrete proxies implement it; slot order
// is kept (36 slots counting the two destructor forms).
//
// Lock order of the render layer, taken only in this order:
//   manager lock -> executor centre lock -> executor lock -> wrapper lock -> proxy locks
// (render lock, then picture-rectangle lock). No lock is held while calling a caller's
// callback except the proxy's render lock where noted.
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"
#include "base/wtypes.h"

class IPlaySyncTime;
class ICommonDataSink;
class IReversedDataCb;
class ICartonStatsSink;

namespace wvideo {

inline constexpr HRESULT kRenderNotImpl = HRESULT(0x80004001u);
// The render event raised when a picture's size or format becomes known or changes.
inline constexpr uint32_t kRenderEventFormat = 4097;

struct RenderRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// What a render reports about itself.
struct VideoRenderState {
  uint32_t frameRate;
  uint32_t bitRate;
  uint32_t codecId;
  uint32_t width;
  uint32_t height;
  uint32_t stateFlag;
};

// (user value, picture record): every decoded or written picture.
using RenderRawDataCallback = void (*)(uint64_t user, const VideoSampleInfo* frame);
// (user value, out rectangle): true when the rectangle was filled.
using RenderWindowSizeCallback = bool (*)(uint64_t user, RenderRect* out);

class IVideoRenderProxy {
 public:
  virtual ~IVideoRenderProxy() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void WriteFrame(const VideoSampleInfo* frame) = 0;
  // path: wide characters (UTF-32 here), below 256 of them.
  virtual int SavePicture(const wchar_t* path) = 0;
  virtual int PauseRender(bool pause) = 0;
  virtual void Show(bool show) = 0;
  virtual int ReadLastFrame(uint8_t* buffer, uint32_t* length) = 0;
  virtual HRESULT ReadLastPicture(uint8_t* buffer, uint32_t length, uint32_t* outLength,
                                  BITMAPINFOHEADER* format) = 0;
  virtual void SetDisplayMode(uint8_t mode) = 0;
  virtual void SetRenderWnd(void* window) = 0;
  virtual void SetSyncTime(IPlaySyncTime* clock) = 0;
  virtual void GetState(VideoRenderState* state) = 0;
  virtual void SetRawDataCallback(uint64_t user, RenderRawDataCallback data, RenderWindowSizeCallback size) = 0;
  virtual void ShowText(const wchar_t* text) = 0;
  virtual void ShowText2(const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x, int32_t y) = 0;
  virtual void ShowText3(int32_t index, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                         int32_t y) = 0;
  virtual void OnDraw() = 0;
  virtual void GetWndRect(RenderRect* out) = 0;
  virtual void GetRenderWinPos(RenderRect* out) = 0;
  virtual bool SetRenderRect(const RenderRect* rect) = 0;
  // Where the render's own window lies in the window it was given; nothing by default.
  virtual void SetRenderPos(const RenderRect* /*rect*/) {}
  virtual void SetReversedDataCallback(IReversedDataCb* callback) = 0;
  // now in ms; elapsed: time the tick spent; next: ms until the render is due again.
  virtual void RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) = 0;
  virtual bool IsPaused() = 0;
  virtual void SetCommonDataSink(ICommonDataSink* sink) = 0;
  virtual void SetForbidRender(bool forbid) = 0;
  virtual void SetStateFlag(bool flag) = 0;
  virtual HRESULT StartStatistic() = 0;
  virtual HRESULT StopStatistic() = 0;
  virtual HRESULT GetStatistic(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) = 0;
  virtual HRESULT StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) = 0;
  virtual HRESULT StopFrameRateReport() = 0;
  virtual HRESULT StartStuckStatistic() = 0;
  virtual HRESULT StopStuckStatistic() = 0;
  // key: the stream name the stalls are reported under.
  virtual HRESULT GetStuckStatistic(const char* key, ICartonStatsSink* sink) = 0;
};

}  // namespace wvideo
