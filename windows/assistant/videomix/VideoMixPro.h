#pragma once
// videomix::VideoMixPro, the "VideoMixPro" component: composes its inputs' latest
// pictures on an I420 canvas at the frame rate, on a thread of its own timed by the
// monotonic clock, encodes the canvas with H.264 through the VideoCoder API and hands
// each frame to the output callback.
//
// Threads: the control operations come from the output's link thread, WriteData from
// the channel readers' threads, the callback goes out on the mixer's own thread.
// m_lock guards the input table, the stacking, the settings and the enable flag; each
// input's frame lock guards its pictures and its decode lock its decoder. Lock order:
// m_lock, then an input's frame lock; a decode lock is never taken with m_lock held.
// The callback is called with no lock of the mixer held.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "gantrel/framework/frameunknown.h"
#include "windows/assistant/videomix/IVideoMixPro.h"
#include "windows/assistant/videomix/MixCanvas.h"
#include "windows/assistant/videomix/MixInput.h"

namespace videomix {

class VideoMixPro final : public IVideoMixPro, public FRAMEWORKSDK::CFrameUnknown {
 public:
  // Error codes of AddInput and the other input operations.
  static constexpr HRESULT kNoSuchInput = HRESULT(0x80040001u);
  static constexpr HRESULT kInputExists = HRESULT(0x80040002u);
  static constexpr HRESULT kBadParam = HRESULT(0x80070057u);

  VideoMixPro(IUnknown* outer, IComponentFactory* factory);
  ~VideoMixPro() override;

  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Init(void* user, VideoMixerOutputCallback callback, const MixerSettings* settings,
               IConfigCenter* config) override;
  HRESULT Enable(int32_t enable) override;
  HRESULT SetOutputParam(const MixerSettings* settings) override;
  HRESULT Uninit() override;
  HRESULT AddInput(uint32_t input, int32_t layer, const MixerInputParam* param) override;
  HRESULT RemoveInput(uint32_t input) override;
  HRESULT SetSyncTime(uint32_t input, IPlaySyncTime* clock) override;
  HRESULT ResetInput(uint32_t input, int32_t layer, const MixerInputParam* param) override;
  HRESULT ResetAllInputs(uint32_t count, const uint32_t* inputs, const MixerInputParam* params) override;
  HRESULT WriteData(uint32_t input, const uint8_t* data, uint32_t length, const MixerFrameInfo* info) override;
  HRESULT RequestKeyFrame() override;

  // The bottom-first stacking, for tests.
  std::vector<uint32_t> Stacking();

 private:
  void Run();
  // With m_lock held: the canvas of this tick.
  void ComposeLocked();
  bool ApplySettings(const MixerSettings& settings);
  // Into m_frame, header first; m_lastKey tells whether it is a key frame.
  bool EncodeCanvas(bool forceKey);
  void CloseEncoder();
  std::shared_ptr<MixInput> FindInput(uint32_t input);

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::map<uint32_t, std::shared_ptr<MixInput>> m_inputs;  // guarded by m_lock
  std::vector<uint32_t> m_stack;                            // guarded by m_lock, bottom first
  MixerSettings m_settings;                                 // guarded by m_lock
  bool m_settingsChanged = false;                           // guarded by m_lock
  bool m_enabled = false;                                   // guarded by m_lock
  bool m_stop = false;                                      // guarded by m_lock
  void* m_user = nullptr;
  VideoMixerOutputCallback m_callback = nullptr;
  std::thread m_thread;

  // The composing thread's own.
  MixCanvas m_canvas;
  VideoCoderHandle m_encoder{};
  MixerSettings m_active;
  uint32_t m_framesSinceKey = 0;
  std::atomic<bool> m_keyRequested{false};
  bool m_lastKey = false;
  std::vector<uint8_t> m_frame;
};

}  // namespace videomix
