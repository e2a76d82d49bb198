#pragma once
// screen_capture_lib::ScreenCapServiceImpl: hands the pictures of one screen capture
// source to every added sink at the sink's own frame rate, and sets the source's rate
// to the highest any sink asked for (10 for a sink that asked for none). Embedded in
// the AV environment.
//
// Threads: OnScreenData runs on the source's thread, the rest on callers' threads. One
// lock guards the sinks, the source and the rate, and is held while the service calls
// sinks and the source: neither may call back into the service from those calls.
#include <cstdint>
#include <vector>

#include "Sonvix/WAVDevice/IScreenCapService.h"
#include "Sonvix/WVideo/FrameRateControl.h"
#include "base/WLock.h"

namespace screen_capture_lib {

class ScreenCapServiceImpl final : public IScreenDataSink,
                                   public IScreenCapService,
                                   public FRAMEWORKSDK::CFrameUnknown {
 public:
  static constexpr uint32_t kDefaultRate = 10;

  explicit ScreenCapServiceImpl(IUnknown* outer);
  ~ScreenCapServiceImpl() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  void OnScreenData(const uint8_t* picture, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;

  HRESULT AddScreenDataSink(IScreenDataSink* sink) override;
  HRESULT RemoveScreenDataSink(IScreenDataSink* sink) override;
  HRESULT AddScreenDataSinkEx(IScreenDataSink* sink, uint32_t rate) override;
  HRESULT SetScreenCaptureSrc(IScreenCapSrc* source) override;

  // The rate asked of the source now (for inspection).
  uint32_t SourceFrameRate();

 private:
  struct Entry {
    IScreenDataSink* sink;
    uint32_t rate;
    WVideo::CFrameRateControl control;
  };

  WBASELIB::WLock m_sinkLock;
  std::vector<Entry> m_sinks;              // guarded by m_sinkLock
  IScreenCapSrc* m_pScreenCapSrc = nullptr;  // guarded by m_sinkLock; not owned
  uint32_t m_rate = kDefaultRate;          // guarded by m_sinkLock
};

}  // namespace screen_capture_lib
