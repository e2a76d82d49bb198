#pragma once
// "VNCRenderManager": screen-share streams as renders of a video render manager. Each
// render id (from 1, never reused) stands for one "VncViewMP" started in no-net mode;
// the media receiver writes its packets and session events by render id.
// Threads: the container's and the media receiver's; m_lock (the frame object's lock)
// guards the map and is held while a viewer is called, so a viewer is never released
// while another thread is in it.
#include <cstdint>
#include <map>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "gantrel/framework/frameunknown.h"

namespace vncview {

class CVNCRenderManager : public wmultiavmp::IVncRenderManager,
                          public wmultiavmp::IInnerVncViewRM,
                          public FRAMEWORKSDK::CFrameUnknown {
 public:
  CVNCRenderManager(IUnknown* outer, IComponentFactory* factory);
  ~CVNCRenderManager() override;

  HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return GetOwner()->AddRef(); }
  uint32_t Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  uint32_t GetRenderStreamId(uint32_t) override { return 0; }
  HRESULT AddRender(void*, const WBASE_NOTIFY*, uint32_t*) override { return 0; }
  HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) override;
  HRESULT AddRender3(void*, uint32_t*) override { return 0; }
  HRESULT SetSyncTime(uint32_t, IPlaySyncTime*) override { return 0; }
  HRESULT RemoveRender(uint32_t renderId) override;
  // Also known as AddRenderEx: one VNC packet of the render's stream.
  HRESULT WriteData(uint32_t renderId, const uint8_t* data, uint32_t length, const BITMAPINFOHEADER* format) override;
  HRESULT SetRenderPos(uint32_t, const VideoRenderRect*) override { return 0; }
  HRESULT Show(uint32_t, bool) override { return 0; }
  HRESULT ShowText(uint32_t, const wchar_t*) override { return 0; }
  HRESULT OnDraw(uint32_t) override { return 0; }
  HRESULT SavePicture(uint32_t, const wchar_t*) override { return 0; }
  HRESULT GetState(uint32_t renderId, VideoRenderState* state) override;
  HRESULT ShowText2(uint32_t, const wchar_t*, uint32_t, uint32_t, uint32_t, int32_t, int32_t) override { return 0; }
  HRESULT ShowText3(uint32_t, int32_t, const wchar_t*, uint32_t, uint32_t, uint32_t, int32_t, int32_t) override {
    return 0;
  }
  HRESULT SetDisplayMode(uint32_t, int32_t) override { return 0; }
  HRESULT ReadLastFrame(uint32_t, uint8_t*, uint32_t*) override { return 0; }
  HRESULT SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                             wvideo::RenderWindowSizeCallback size) override;
  HRESULT SetRenderWnd(uint32_t renderId, void* window) override;
  HRESULT GetWndRect(uint32_t, VideoRenderRect*) override { return 0; }
  HRESULT PauseRender(uint32_t, bool) override { return 0; }
  HRESULT GetRenderWinPos(uint32_t, VideoRenderRect*) override { return 0; }
  HRESULT SetRenderRect(uint32_t, const VideoRenderRect*) override { return 0; }
  HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) override;
  HRESULT Reserved1() override { return 0; }
  HRESULT Reserved2() override { return 0; }
  HRESULT RemoveCommonDataSink(uint32_t renderId) override;
  HRESULT SetReversedDataCallback(uint32_t, IReversedDataCb*) override { return 0; }
  HRESULT SetTemporalSvc(uint32_t, int32_t) override { return 0; }
  HRESULT ReadLastPicture(uint32_t, uint8_t*, uint32_t, uint32_t*, BITMAPINFOHEADER*) override {
    return HRESULT(0x80004001u);
  }
  HRESULT WriteFrame(uint32_t, const VideoSampleInfo*) override { return HRESULT(0x80004001u); }
  HRESULT StartStatistic(uint32_t) override { return kFail; }
  HRESULT StopStatistic(uint32_t) override { return kFail; }
  HRESULT GetStatistic(uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return kFail; }
  HRESULT StartStuckStatistic(uint32_t) override { return kFail; }
  HRESULT StopStuckStatistic(uint32_t) override { return kFail; }
  HRESULT GetStuckStatistic(uint32_t, const char*, IJwpMds*) override { return kFail; }
  HRESULT StartFrameRateReport(uint32_t, uint32_t, uint32_t) override { return kFail; }
  HRESULT StopFrameRateReport(uint32_t) override { return kFail; }
  HRESULT SetStateFlag(uint32_t, bool) override { return 0; }

  // IInnerVncViewRM
  HRESULT NotifySessionEvent(uint32_t renderId, uint32_t eventCode) override;

  // Configuration and render mode of one render, reached on the object itself rather
  // than through an interface.
  HRESULT SetRenderConfig(uint32_t renderId, const VncViewState* config);
  HRESULT GetRenderConfig(uint32_t renderId, VncViewState* config);
  HRESULT SetRenderMode(uint32_t renderId, int32_t kind, VNCRenderSink* sink);

 private:
  static constexpr HRESULT kFail = HRESULT(0x80004005u);
  IVncViewMP* Find(uint32_t renderId);  // under m_lock

  IComponentFactory* m_pComponentFactory;
  uint32_t m_nextId = 1;                      // guarded by m_lock
  std::map<uint32_t, IVncViewMP*> m_renders;  // guarded by m_lock; one reference each
};

}  // namespace vncview
