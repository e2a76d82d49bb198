#pragma once
// "AudioProcessor" (av_device::CAudioProcessWrap): the IAudioProcessor component, a thin
// wrapper that forwards every operation to the send-side processor's function
// interface. Callers must not race Create or Destroy against other calls; the processor
// has its own lock for the rest.
#include "Sonvix/WAVDevice/IAudioProcessor.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"

namespace av_device {

class CAudioProcessWrap final : public IAudioProcessor, public FRAMEWORKSDK::CFrameUnknown {
 public:
  // factory: asked for IConfigCenter, which every processor is given.
  CAudioProcessWrap(IUnknown* outer, IComponentFactory* factory);
  ~CAudioProcessWrap() override;

  // The class table's creator: null for a null hr.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Create(const AudioProcesserParam* param, IConfigCenter* config) override;
  HRESULT Destroy() override;
  HRESULT SetParam(uint32_t id, const void* value, uint32_t size) override;
  uint32_t GetEnergy() override;
  HRESULT Process(audio_filter::AudioCodecFrame* frame) override;
  uint32_t GetFrameBytes() override;
  HRESULT GetParam(uint32_t id, void* value, uint32_t size) override;

  // The processor held now (for inspection), or null.
  WAudioProcesserHandle Processer() const { return m_processer; }

 private:
  WAudioProcesserHandle m_processer = nullptr;
  IConfigCenter* m_config = nullptr;
};

}  // namespace av_device
