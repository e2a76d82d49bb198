#pragma once
// A render manager: draws video into windows by render id. The video device answers it
// as the local preview of its camera; the "VideoRenderManager" and "VNCRenderManager"
// components draw remote video and shared screens. The video engine completes the
// interface; the operations here keep their order among its others. The media
// processor knows some under other names: WriteRenderData is WriteData,
// GetRenderWndRect is GetWndRect, StopRecvStatistic is StopStatistic, StartCartonStats,
// StopCartonStats and ReportCartonStats are StartStuckStatistic, StopStuckStatistic and
// GetStuckStatistic, SubscribeTerminalRtt and UnsubscribeTerminalRtt are
// StartFrameRateReport and StopFrameRateReport.
#include <cstdint>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

class IJwpMds;

// 03663AB5-FBFA-43D8-B16A-0FDF52BB9BB7
inline constexpr CLSID CLSID_VideoRenderManager = {
    0x03663AB5, 0xFBFA, 0x43D8, {0xB1, 0x6A, 0x0F, 0xDF, 0x52, 0xBB, 0x9B, 0xB7}};
// 0BD30380-54BF-4C48-849B-DD410C63C9F1
inline constexpr IID IID_IVideoRenderManager = {
    0x0BD30380, 0x54BF, 0x4C48, {0x84, 0x9B, 0xDD, 0x41, 0x0C, 0x63, 0xC9, 0xF1}};

class IVideoRenderManager : public IUnknown {
 public:
  // The stream object id of a render target; 0 when unknown.
  virtual uint32_t GetRenderStreamId(uint32_t renderId) = 0;
  virtual HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) = 0;
  virtual HRESULT SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) = 0;
  virtual HRESULT RemoveRender(uint32_t renderId) = 0;
  // One coded frame for the render.
  virtual HRESULT WriteData(uint32_t renderId, const uint8_t* data, uint32_t length, uint32_t reserved) = 0;
  // The render window's rectangle.
  virtual HRESULT GetWndRect(uint32_t renderId, uint32_t* left, uint32_t* top, uint32_t* right,
                             uint32_t* bottom) = 0;
  virtual HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) = 0;
  virtual HRESULT RemoveCommonDataSink(uint32_t renderId) = 0;
  virtual HRESULT SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) = 0;
  // Ends the render's frame statistics; E_FAIL for an unknown render.
  virtual HRESULT StopStatistic(uint32_t renderId) = 0;
  // Records the render buffer's stalls until stopped.
  virtual HRESULT StartStuckStatistic(uint32_t renderId) = 0;
  virtual HRESULT StopStuckStatistic(uint32_t renderId) = 0;
  // Hands each stall recorded since the last call to the monitor under the stream name.
  virtual HRESULT GetStuckStatistic(uint32_t renderId, const char* streamName, IJwpMds* monitor) = 0;
  virtual HRESULT StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t sequence) = 0;
  virtual HRESULT StopFrameRateReport(uint32_t renderId) = 0;
  // Temporal-layer mode of the render. Its place among the engine's operations is not
  // known yet: it stays last.
  virtual HRESULT SetTemporalSvc(uint32_t renderId, int32_t flag) = 0;

 protected:
  ~IVideoRenderManager() = default;
};
