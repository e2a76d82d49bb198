#pragma once
// "AudioGroup" (av_device::CAudioGroupWrap): one real-time mixing group behind
// IAudioGroup. The group has its own lock for sources and mixing. m_groupLock guards
// the pointer: every call copies it under the lock and uses its copy, Create and
// Destroy swap it under the lock and wait for the calls still using the old group, so a
// Destroy racing a write or a mix is safe and the playout thread never deletes a group.
// Create and Destroy called from inside a call of the same component (a log observer or a
// callback reached from it) would wait for themselves: they are refused instead.
#include <memory>
#include <mutex>

#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/waudiofilter/AudioGroup.h"

namespace av_device {

class CAudioGroupWrap final : public FRAMEWORKSDK::CFrameUnknown, public IAudioGroup {
 public:
  CAudioGroupWrap(IUnknown* outer, IComponentFactory* factory);
  ~CAudioGroupWrap() override;

  // The class table's creator: null for a null hr.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT AddAudio(int16_t* destination, const int16_t* source, uint32_t samples) override;
  HRESULT MixAudio(const int16_t* a, const int16_t* b, int16_t* out, uint32_t samples) override;
  HRESULT Create(const WAVEFORMATEX* format) override;
  HRESULT Destroy() override;
  bool SourceIsExist(uint32_t sourceId) override;
  uint32_t AddSource(uint32_t kind, const void* parameter) override;
  HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) override;
  HRESULT RemoveSource(uint32_t sourceId) override;
  HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t len) override;
  HRESULT SetSourceVolume(uint32_t sourceId, uint32_t volume) override;
  uint32_t GetSourceVolume(uint32_t sourceId) override;
  HRESULT EnableSourceCalEnergy(uint32_t sourceId, bool enable) override;
  uint32_t GetSourceEnergy(uint32_t sourceId) override;
  uint32_t ReadMixData(uint8_t* out, uint32_t len) override;
  uint32_t GetEnergy() override;
  HRESULT EnableCalEnergy(bool enable) override;

  // The group held now (for inspection), or null.
  audio_filter::CAudioGroup* Group() const { return Current().get(); }

 private:
  // Puts group in place and deletes the one it replaces once no call uses it.
  // false, changing nothing, when this thread is inside a call of this component.
  bool Swap(std::shared_ptr<audio_filter::CAudioGroup> group);
  std::shared_ptr<audio_filter::CAudioGroup> Current() const;

  // A call's copy of the group; while it lives, this thread is noted as inside a call.
  class Held {
   public:
    Held(const CAudioGroupWrap* wrap, std::shared_ptr<audio_filter::CAudioGroup> group);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    audio_filter::CAudioGroup* operator->() const { return m_group.get(); }
    explicit operator bool() const { return m_group != nullptr; }

   private:
    std::shared_ptr<audio_filter::CAudioGroup> m_group;
    bool m_noted;
  };
  Held Hold() const { return Held(this, Current()); }
  bool InsideACallHere() const;

  mutable std::mutex m_groupLock;
  std::shared_ptr<audio_filter::CAudioGroup> m_group;  // guarded by m_groupLock
};

}  // namespace av_device
