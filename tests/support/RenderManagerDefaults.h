/*
 * Gives a fake render manager a set of overrides that do nothing, so a call its test did not
 * foresee comes back as a refusal instead of a false success. The bodies ignore their arguments
 * and hold no state. What a fake overrides replaces the default here, and the rest keeps answering
 * as below.
 */
#pragma once
// Every IVideoRenderManager operation answering "not implemented" (0 for the stream
// id), so a fake overrides only what its tests drive. Base is IVideoRenderManager or
// an interface derived from it.
#include "Sonvix/WAVDevice/IVideoRenderManager.h"

namespace testsupport {

// The override marks tie the signatures to Base: if one changes there, this class stops compiling
// instead of leaving a stray method behind.
template <class Base>
class RenderManagerDefaults : public Base {
 public:
  static constexpr HRESULT kNotImpl = wvideo::kRenderNotImpl;
  // Returns an id, not a result code, so a refusal cannot be told from stream 0 here.
  uint32_t GetRenderStreamId(uint32_t) override { return 0; }
  // Output pointers are left unwritten, here and in the calls below, so a caller must test the
  // result before it reads the render id.
  HRESULT AddRender(void*, const WBASE_NOTIFY*, uint32_t*) override { return kNotImpl; }
  HRESULT AddRender2(void*, const WBASE_NOTIFY*, uint32_t*, void*) override { return kNotImpl; }
  HRESULT AddRender3(void*, uint32_t*) override { return kNotImpl; }
  HRESULT SetSyncTime(uint32_t, IPlaySyncTime*) override { return kNotImpl; }
  HRESULT RemoveRender(uint32_t) override { return kNotImpl; }
  HRESULT WriteData(uint32_t, const uint8_t*, uint32_t, const BITMAPINFOHEADER*) override { return kNotImpl; }
  // The view operations macro in RenderEvents.h has the same signatures for this, Show, OnDraw,
  // SetRenderWnd and PauseRender, so a derived fake with a Note method can take traced versions
  // from it.
  HRESULT SetRenderPos(uint32_t, const VideoRenderRect*) override { return kNotImpl; }
  HRESULT Show(uint32_t, bool) override { return kNotImpl; }
  HRESULT ShowText(uint32_t, const wchar_t*) override { return kNotImpl; }
  HRESULT OnDraw(uint32_t) override { return kNotImpl; }
  HRESULT SavePicture(uint32_t, const wchar_t*) override { return kNotImpl; }
  HRESULT GetState(uint32_t, VideoRenderState*) override { return kNotImpl; }
  HRESULT ShowText2(uint32_t, const wchar_t*, uint32_t, uint32_t, uint32_t, int32_t, int32_t) override {
    return kNotImpl;
  }
  HRESULT ShowText3(uint32_t, int32_t, const wchar_t*, uint32_t, uint32_t, uint32_t, int32_t, int32_t) override {
    return kNotImpl;
  }
  HRESULT SetDisplayMode(uint32_t, int32_t) override { return kNotImpl; }
  HRESULT ReadLastFrame(uint32_t, uint8_t*, uint32_t*) override { return kNotImpl; }
  HRESULT SetRawDataCallback(uint32_t, uint64_t, wvideo::RenderRawDataCallback,
                             wvideo::RenderWindowSizeCallback) override {
    return kNotImpl;
  }
  HRESULT SetRenderWnd(uint32_t, void*) override { return kNotImpl; }
  HRESULT GetWndRect(uint32_t, VideoRenderRect*) override { return kNotImpl; }
  HRESULT PauseRender(uint32_t, bool) override { return kNotImpl; }
  HRESULT GetRenderWinPos(uint32_t, VideoRenderRect*) override { return kNotImpl; }
  HRESULT SetRenderRect(uint32_t, const VideoRenderRect*) override { return kNotImpl; }
  HRESULT SetCommonDataSink(uint32_t, ICommonDataSink*) override { return kNotImpl; }
  HRESULT Reserved1() override { return kNotImpl; }
  HRESULT Reserved2() override { return kNotImpl; }
  HRESULT RemoveCommonDataSink(uint32_t) override { return kNotImpl; }
  HRESULT SetReversedDataCallback(uint32_t, IReversedDataCb*) override { return kNotImpl; }
  HRESULT SetTemporalSvc(uint32_t, int32_t) override { return kNotImpl; }
  HRESULT ReadLastPicture(uint32_t, uint8_t*, uint32_t, uint32_t*, BITMAPINFOHEADER*) override { return kNotImpl; }
  HRESULT WriteFrame(uint32_t, const VideoSampleInfo*) override { return kNotImpl; }
  HRESULT StartStatistic(uint32_t) override { return kNotImpl; }
  HRESULT StopStatistic(uint32_t) override { return kNotImpl; }
  HRESULT GetStatistic(uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return kNotImpl; }
  HRESULT StartStuckStatistic(uint32_t) override { return kNotImpl; }
  HRESULT StopStuckStatistic(uint32_t) override { return kNotImpl; }
  HRESULT GetStuckStatistic(uint32_t, const char*, IJwpMds*) override { return kNotImpl; }
  HRESULT StartFrameRateReport(uint32_t, uint32_t, uint32_t) override { return kNotImpl; }
  HRESULT StopFrameRateReport(uint32_t) override { return kNotImpl; }
  HRESULT SetStateFlag(uint32_t, bool) override { return kNotImpl; }

 protected:
  // Protected, so outside code can neither delete through a pointer to this class nor create an
  // object of it alone; only a derived fake can be used.
  ~RenderManagerDefaults() = default;
};

}  // namespace testsupport
