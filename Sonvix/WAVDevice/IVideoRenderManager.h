#pragma once
// A render manager: draws video into windows by render id. The video device answers it
// as the local preview of its camera; the "VideoRenderManager" and "VNCRenderManager"
// components draw remote video and shared screens. Slot order is kept: 40 operations
// after those of IUnknown.
//
// The media processor's names for some of them: WriteRenderData is WriteData,
// GetRenderWndRect is GetRenderWinPos (the size at which the picture is shown),
// StopRecvStatistic is StopStatistic, StartCartonStats, StopCartonStats and
// ReportCartonStats are StartStuckStatistic, StopStuckStatistic and GetStuckStatistic,
// SubscribeTerminalRtt and UnsubscribeTerminalRtt are StartFrameRateReport and
// StopFrameRateReport, and its QoS notification is SetStateFlag. SetTemporalSvc takes
// the reserved slot after SetReversedDataCallback; the remote-video manager does
// nothing there.
#include <cstdint>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "Sonvix/WVideo/Render/IVideoRenderProxy.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

class IJwpMds;

// 03663AB5-FBFA-43D8-B16A-0FDF52BB9BB7
inline constexpr CLSID CLSID_VideoRenderManager = {
    0x03663AB5, 0xFBFA, 0x43D8, {0xB1, 0x6A, 0x0F, 0xDF, 0x52, 0xBB, 0x9B, 0xB7}};
// 0BD30380-54BF-4C48-849B-DD410C63C9F1
inline constexpr IID IID_IVideoRenderManager = {
    0x0BD30380, 0x54BF, 0x4C48, {0x84, 0x9B, 0xDD, 0x41, 0x0C, 0x63, 0xC9, 0xF1}};

// What GetState reports of a render.
struct VideoRenderState {
  uint32_t nFrameRate;
  uint32_t nBitrate;
  uint32_t nEncoderID;
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint8_t bStateFlag;  // the value last given to SetStateFlag
};

// left, top, right, bottom.
using VideoRenderRect = wvideo::RenderRect;

class IVideoRenderManager : public IUnknown {
 public:
  // The stream object id of a render target; 0 when unknown.
  virtual uint32_t GetRenderStreamId(uint32_t renderId) = 0;
  // window may be null; E_FAIL when notify or renderId is null.
  virtual HRESULT AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) = 0;
  // As AddRender; view is the window again (the screen-share caller passes it).
  virtual HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) = 0;
  // A window-less render feeding dataSink.
  virtual HRESULT AddRender3(void* dataSink, uint32_t* renderId) = 0;
  // Null detaches the clock.
  virtual HRESULT SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) = 0;
  virtual HRESULT RemoveRender(uint32_t renderId) = 0;
  // One coded frame; format, when given, supplies the picture size.
  virtual HRESULT WriteData(uint32_t renderId, const uint8_t* data, uint32_t length,
                            const BITMAPINFOHEADER* format) = 0;
  virtual HRESULT SetRenderPos(uint32_t renderId, const VideoRenderRect* rect) = 0;
  virtual HRESULT Show(uint32_t renderId, bool show) = 0;
  virtual HRESULT ShowText(uint32_t renderId, const wchar_t* text) = 0;
  virtual HRESULT OnDraw(uint32_t renderId) = 0;
  virtual HRESULT SavePicture(uint32_t renderId, const wchar_t* path) = 0;
  virtual HRESULT GetState(uint32_t renderId, VideoRenderState* state) = 0;
  virtual HRESULT ShowText2(uint32_t renderId, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den,
                            int32_t x, int32_t y) = 0;
  virtual HRESULT ShowText3(uint32_t renderId, int32_t index, const wchar_t* text, uint32_t colour, uint32_t num,
                            uint32_t den, int32_t x, int32_t y) = 0;
  // 1 stretch, 2 fill keeping aspect, 3 fit keeping aspect, else native size.
  virtual HRESULT SetDisplayMode(uint32_t renderId, int32_t mode) = 0;
  // size: in, the buffer's length; out, the needed length when it does not fit.
  virtual HRESULT ReadLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* size) = 0;
  virtual HRESULT SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                                     wvideo::RenderWindowSizeCallback size) = 0;
  virtual HRESULT SetRenderWnd(uint32_t renderId, void* window) = 0;
  // The render window: 0, 0, width, height.
  virtual HRESULT GetWndRect(uint32_t renderId, VideoRenderRect* rect) = 0;
  virtual HRESULT PauseRender(uint32_t renderId, bool pause) = 0;
  // Where the render last placed the picture.
  virtual HRESULT GetRenderWinPos(uint32_t renderId, VideoRenderRect* rect) = 0;
  virtual HRESULT SetRenderRect(uint32_t renderId, const VideoRenderRect* rect) = 0;
  virtual HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) = 0;
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  virtual HRESULT RemoveCommonDataSink(uint32_t renderId) = 0;
  virtual HRESULT SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) = 0;
  // Whether the far encoder uses more than one temporal layer.
  virtual HRESULT SetTemporalSvc(uint32_t renderId, int32_t flag) = 0;
  virtual HRESULT ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length, uint32_t* outLength,
                                  BITMAPINFOHEADER* format) = 0;
  virtual HRESULT WriteFrame(uint32_t renderId, const VideoSampleInfo* frame) = 0;
  virtual HRESULT StartStatistic(uint32_t renderId) = 0;
  // Ends the render's frame statistics; E_FAIL for an unknown render.
  virtual HRESULT StopStatistic(uint32_t renderId) = 0;
  virtual HRESULT GetStatistic(uint32_t renderId, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) = 0;
  // Records the render buffer's stalls until stopped.
  virtual HRESULT StartStuckStatistic(uint32_t renderId) = 0;
  virtual HRESULT StopStuckStatistic(uint32_t renderId) = 0;
  // Hands each stall recorded since the last call to the monitor under the stream name.
  virtual HRESULT GetStuckStatistic(uint32_t renderId, const char* streamName, IJwpMds* monitor) = 0;
  // Once per interval: (time stamp drawn, buffered ms, parameter) to IReversedDataCb.
  virtual HRESULT StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t parameter) = 0;
  virtual HRESULT StopFrameRateReport(uint32_t renderId) = 0;
  // The flag GetState returns in bStateFlag.
  virtual HRESULT SetStateFlag(uint32_t renderId, bool flag) = 0;

 protected:
  ~IVideoRenderManager() = default;
};
