#include "Sonvix/WAVDevice/AudioGroupWrap.h"

#include <mutex>
#include <new>
#include <thread>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"

#define GROUP_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/AudioGroupWrap", __LINE__, __VA_ARGS__)

namespace av_device {

CAudioGroupWrap::CAudioGroupWrap(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("AudioGroupWrap", outer, factory) {}

CAudioGroupWrap::~CAudioGroupWrap() = default;

FRAMEWORKSDK::INonDelegatingUnknown* CAudioGroupWrap::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                     HRESULT* hr) {
  GROUP_LOG("Call Interface CAudioGroupWrap::CreateInstance\n");
  if (!hr) return nullptr;
  auto* object = new (std::nothrow) CAudioGroupWrap(outer, factory);
  if (!object) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  *hr = S_OK;
  return object;
}

HRESULT CAudioGroupWrap::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAudioGroup) {
    *out = static_cast<IAudioGroup*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CAudioGroupWrap::AddAudio(int16_t* destination, const int16_t* source, uint32_t samples) {
  if (destination && source) WAudio_MixAddInPlace(destination, source, samples);
  return S_OK;
}

HRESULT CAudioGroupWrap::MixAudio(const int16_t* a, const int16_t* b, int16_t* out, uint32_t samples) {
  if (a && b && out) WAudio_MixAdd(a, b, out, samples);
  return S_OK;
}

HRESULT CAudioGroupWrap::Create(const WAVEFORMATEX* format) {
  GROUP_LOG("Call Interface CAudioGroupWrap::Create\n");
  if (!format) return E_POINTER;
  // The new group is made before the lock and the old one deleted after it: the lock is
  // held for the swap alone, and a call holds it for a pointer copy, so a mix waits no
  // longer than that.
  auto group = std::make_shared<audio_filter::CAudioGroup>(false);
  const bool made = group->Create(*format);
  Swap(made ? std::move(group) : nullptr);
  return made ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::Destroy() {
  GROUP_LOG("Call Interface CAudioGroupWrap::Destroy\n");
  Swap(nullptr);
  return S_OK;
}

void CAudioGroupWrap::Swap(std::shared_ptr<audio_filter::CAudioGroup> group) {
  {
    std::lock_guard<std::mutex> lock(m_groupLock);
    m_group.swap(group);
  }
  // Calls that took the old group before the swap finish with it first, so it is deleted
  // here and never on the playout thread.
  while (group && group.use_count() > 1) std::this_thread::yield();
}

std::shared_ptr<audio_filter::CAudioGroup> CAudioGroupWrap::Current() const {
  std::lock_guard<std::mutex> lock(m_groupLock);
  return m_group;
}

bool CAudioGroupWrap::SourceIsExist(uint32_t sourceId) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  return group && group->SourceIsExist(sourceId);
}

uint32_t CAudioGroupWrap::AddSource(uint32_t kind, const void* parameter) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::AddSource\n");
  return group ? group->AddSource(kind, parameter, 0) : 0;
}

HRESULT CAudioGroupWrap::SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::SetSyncTime\n");
  return group && group->SetSyncTime(sourceId, clock) ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::RemoveSource(uint32_t sourceId) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::RemoveSource dwSourceID[%d]\n", int(sourceId));
  return group && group->RemoveSource(sourceId) ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t len) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  return group && group->WriteSourceData(sourceId, data, len) ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::SetSourceVolume(uint32_t sourceId, uint32_t volume) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::SetSourceVolume dwSourceID[%d] nVolume[%d]\n", int(sourceId),
            int(volume));
  if (!group) return E_FAIL;
  group->SetSourceVolume(sourceId, volume);
  return S_OK;
}

uint32_t CAudioGroupWrap::GetSourceVolume(uint32_t sourceId) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::GetSourceVolume dwSourceID[%d]\n", int(sourceId));
  return group ? group->GetSourceVolume(sourceId) : 0;
}

HRESULT CAudioGroupWrap::EnableSourceCalEnergy(uint32_t sourceId, bool enable) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::EnableSourceCalEnergy dwSourceID[%d] bEnable[%d]\n", int(sourceId),
            enable ? 1 : 0);
  if (!group) return E_FAIL;
  group->EnableSourceCalEnergy(sourceId, enable);
  return S_OK;
}

uint32_t CAudioGroupWrap::GetSourceEnergy(uint32_t sourceId) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  return group ? group->GetSourceEnergy(sourceId) : 0;
}

uint32_t CAudioGroupWrap::ReadMixData(uint8_t* out, uint32_t len) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  return group ? group->Mix(false, out, len) : 0;
}

uint32_t CAudioGroupWrap::GetEnergy() {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  return group ? group->GetEnergy() : 0;
}

HRESULT CAudioGroupWrap::EnableCalEnergy(bool enable) {
  const std::shared_ptr<audio_filter::CAudioGroup> group = Current();
  GROUP_LOG("Call Interface CAudioGroupWrap::EnableCalEnergy bEnable[%d]\n", enable ? 1 : 0);
  if (!group) return E_FAIL;
  group->EnableCalEnergy(enable);
  return S_OK;
}

}  // namespace av_device
