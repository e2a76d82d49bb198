/*
 * Forwards source, volume, energy and mix calls to a mixing group that other threads may replace
 * or drop meanwhile. Such a call starts with Hold(), which copies the shared pointer and notes the
 * component on the calling thread; the Held object ends both when the call returns. Create and
 * Destroy go through Swap, which exchanges the pointer and then waits for those copies to go.
 * Without a group these calls fail or return 0, so Create comes first; AddAudio and MixAudio need
 * no group.
 */
#include "Sonvix/WAVDevice/AudioGroupWrap.h"

#include <mutex>
#include <new>
#include <thread>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "gantrel/framework/framecreate.h"

#define GROUP_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/AudioGroupWrap", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

// The components this thread is inside a call of, innermost last; calls nest only
// through callbacks, so a few places are plenty.
constexpr int kNestedCalls = 8;
// Needs no lock: Held and InsideACallHere touch the calling thread's entries alone. Places at or
// above t_insideDepth are stale and not read.
thread_local const void* t_insideCalls[kNestedCalls];
thread_local int t_insideDepth = 0;

}  // namespace

CAudioGroupWrap::Held::Held(const CAudioGroupWrap* wrap, std::shared_ptr<audio_filter::CAudioGroup> group)
    : m_group(std::move(group)), m_noted(t_insideDepth < kNestedCalls) {
  // With eight calls noted, a ninth is not written; m_noted remembers that, so the destructor does
  // not take away an entry this object never added.
  if (m_noted) t_insideCalls[t_insideDepth++] = wrap;
}

CAudioGroupWrap::Held::~Held() {
  if (m_noted) --t_insideDepth;
}

bool CAudioGroupWrap::InsideACallHere() const {
  // Looks at the whole stack, not just its top: if this group calls out and another group is
  // entered from there, this one is at index 0 and must still be found.
  for (int i = 0; i < t_insideDepth; ++i)
    if (t_insideCalls[i] == this) return true;
  return false;
}

CAudioGroupWrap::CAudioGroupWrap(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("AudioGroupWrap", outer, factory) {}

CAudioGroupWrap::~CAudioGroupWrap() = default;

FRAMEWORKSDK::INonDelegatingUnknown* CAudioGroupWrap::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                     HRESULT* hr) {
  GROUP_LOG("Call Interface CAudioGroupWrap::CreateInstance\n");
  return FRAMEWORKSDK::NewComponent<CAudioGroupWrap>(outer, factory, hr);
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
  // Works on the caller's buffers alone, so it needs no Hold(). A null buffer skips the mixing and
  // still gives S_OK.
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
  // Tested before a new group is built, so a refused call leaves the current group as it was.
  if (InsideACallHere()) {
    GROUP_LOG("CAudioGroupWrap::Create refused from inside a call of the same group\n");
    return E_UNEXPECTED;
  }
  // The new group is made before the lock and the old one deleted after it: the lock is
  // held for the swap alone, and a call holds it for a pointer copy, so a mix waits no
  // longer than that.
  auto group = std::make_shared<audio_filter::CAudioGroup>(false);
  const bool made = group->Create(*format);
  // A failed group->Create still swaps, with null: the earlier group goes as well, and later calls
  // behave as after Destroy.
  if (!Swap(made ? std::move(group) : nullptr)) return E_UNEXPECTED;
  return made ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::Destroy() {
  GROUP_LOG("Call Interface CAudioGroupWrap::Destroy\n");
  if (!Swap(nullptr)) {
    GROUP_LOG("CAudioGroupWrap::Destroy refused from inside a call of the same group\n");
    return E_UNEXPECTED;
  }
  return S_OK;
}

bool CAudioGroupWrap::Swap(std::shared_ptr<audio_filter::CAudioGroup> group) {
  // The call this thread is inside holds the old group until it returns: waiting for it
  // here would never end.
  if (InsideACallHere()) return false;
  {
    std::lock_guard<std::mutex> lock(m_groupLock);
    // From here the parameter owns the old group and no new call can copy it, so its use count can
    // only fall.
    m_group.swap(group);
  }
  // Calls that took the old group before the swap finish with it first, so it is deleted
  // here and never on the playout thread.
  while (group && group.use_count() > 1) std::this_thread::yield();
  return true;
}

std::shared_ptr<audio_filter::CAudioGroup> CAudioGroupWrap::Current() const {
  std::lock_guard<std::mutex> lock(m_groupLock);
  // The copy raises the use count before the lock is released, so a Swap that follows sees this
  // call and waits for it.
  return m_group;
}

bool CAudioGroupWrap::SourceIsExist(uint32_t sourceId) {
  const Held group = Hold();
  return group && group->SourceIsExist(sourceId);
}

uint32_t CAudioGroupWrap::AddSource(uint32_t kind, const void* parameter) {
  // Taken before the log line, so a log observer that calls Create or Destroy from there is
  // already noted as inside this call and is refused.
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::AddSource\n");
  return group ? group->AddSource(kind, parameter, 0) : 0;
}

HRESULT CAudioGroupWrap::SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) {
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::SetSyncTime\n");
  return group && group->SetSyncTime(sourceId, clock) ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::RemoveSource(uint32_t sourceId) {
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::RemoveSource dwSourceID[%d]\n", int(sourceId));
  return group && group->RemoveSource(sourceId) ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t len) {
  const Held group = Hold();
  return group && group->WriteSourceData(sourceId, data, len) ? S_OK : E_FAIL;
}

HRESULT CAudioGroupWrap::SetSourceVolume(uint32_t sourceId, uint32_t volume) {
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::SetSourceVolume dwSourceID[%d] nVolume[%d]\n", int(sourceId),
            int(volume));
  if (!group) return E_FAIL;
  group->SetSourceVolume(sourceId, volume);
  // S_OK says only that a group was there; what the group did with sourceId is not reported.
  return S_OK;
}

uint32_t CAudioGroupWrap::GetSourceVolume(uint32_t sourceId) {
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::GetSourceVolume dwSourceID[%d]\n", int(sourceId));
  return group ? group->GetSourceVolume(sourceId) : 0;
}

HRESULT CAudioGroupWrap::EnableSourceCalEnergy(uint32_t sourceId, bool enable) {
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::EnableSourceCalEnergy dwSourceID[%d] bEnable[%d]\n", int(sourceId),
            enable ? 1 : 0);
  if (!group) return E_FAIL;
  group->EnableSourceCalEnergy(sourceId, enable);
  return S_OK;
}

uint32_t CAudioGroupWrap::GetSourceEnergy(uint32_t sourceId) {
  const Held group = Hold();
  return group ? group->GetSourceEnergy(sourceId) : 0;
}

uint32_t CAudioGroupWrap::ReadMixData(uint8_t* out, uint32_t len) {
  const Held group = Hold();
  // The temporary copy keeps the group alive for the whole mix while m_groupLock is free again, so
  // other calls can take their own copies meanwhile.
  return group ? group->Mix(false, out, len) : 0;
}

uint32_t CAudioGroupWrap::GetEnergy() {
  const Held group = Hold();
  return group ? group->GetEnergy() : 0;
}

HRESULT CAudioGroupWrap::EnableCalEnergy(bool enable) {
  const Held group = Hold();
  GROUP_LOG("Call Interface CAudioGroupWrap::EnableCalEnergy bEnable[%d]\n", enable ? 1 : 0);
  if (!group) return E_FAIL;
  group->EnableCalEnergy(enable);
  return S_OK;
}

}  // namespace av_device
