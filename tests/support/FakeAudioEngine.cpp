/*
 * Stands in for the audio engine by writing down the engine calls and giving fixed or scripted
 * answers. Install hands CreateFakeEngine to the AV environment; each engine made copies the
 * default device names and becomes the one Last returns. Two locks split the state: g_engineMutex
 * guards what all engines share, m_mutex one engine's devices, plug-ins and call list. Starting
 * and stopping capture or playback succeeds, while volume, mute and statistic calls report not
 * available.
 */
#include "tests/support/FakeAudioEngine.h"

#include <algorithm>

#include "base/charset.h"

namespace testsupport {

namespace {
// A failure code (its top bit is set), so FAILED holds for it.
constexpr HRESULT kNotAvailable = HRESULT(0x80004001u);
std::mutex g_engineMutex;
FakeAudioEngine* g_last = nullptr;               // guarded by g_engineMutex
std::vector<std::string> g_defaultDevices = {};  // guarded by g_engineMutex

// The reference added here is the caller's to release; the kept g_last pointer holds none.
IUnknown* CreateFakeEngine() {
  auto* engine = new FakeAudioEngine();
  engine->NonDelegatingAddRef();
  return engine->GetOwner();
}
}  // namespace

FakeAudioEngine::FakeAudioEngine() : CFrameUnknown("FakeAudioEngine", nullptr, nullptr) {
  std::lock_guard<std::mutex> hold(g_engineMutex);
  // A copy: later default names reach only engines made after them.
  m_captureDevices = g_defaultDevices;
  g_last = this;
}

FakeAudioEngine::~FakeAudioEngine() {
  std::lock_guard<std::mutex> hold(g_engineMutex);
  // An older engine that ends after a newer one was made must not clear the newer one's entry.
  if (g_last == this) g_last = nullptr;
}

void FakeAudioEngine::Install(bool install) { av_device::SetAudioEngineCreator(install ? &CreateFakeEngine : nullptr); }

// Hands out a bare pointer without a reference, so the caller must know that the engine's owner
// still holds it.
FakeAudioEngine* FakeAudioEngine::Last() {
  std::lock_guard<std::mutex> hold(g_engineMutex);
  return g_last;
}

void FakeAudioEngine::SetDefaultCaptureDevices(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> hold(g_engineMutex);
  g_defaultDevices = names;
}

HRESULT FakeAudioEngine::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == av_device::IID_IAudioEngine) return FrameGetInterface(static_cast<av_device::IAudioEngine*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// Takes m_mutex, which is not recursive, so methods that need the lock themselves call this first
// and lock afterwards.
void FakeAudioEngine::Note(const std::string& call) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_calls.push_back(call);
}

HRESULT FakeAudioEngine::NotAvailable(const std::string& call) {
  Note(call);
  return kNotAvailable;
}

// The callback is not kept, so this engine never reports anything to it.
HRESULT FakeAudioEngine::Initialize(av_device::IAudioEngineCallback*, const WAVEFORMATEX*) {
  Note("Initialize");
  return S_OK;
}
HRESULT FakeAudioEngine::StartCapture(int32_t index) {
  Note("StartCapture(" + std::to_string(index) + ")");
  return S_OK;
}
HRESULT FakeAudioEngine::StopCapture() {
  Note("StopCapture");
  return S_OK;
}
HRESULT FakeAudioEngine::StartPlay(int32_t index) {
  Note("StartPlay(" + std::to_string(index) + ")");
  return S_OK;
}
HRESULT FakeAudioEngine::StopPlay() {
  Note("StopPlay");
  return S_OK;
}
HRESULT FakeAudioEngine::SetParam(uint32_t id, const void*, uint32_t) {
  return NotAvailable("SetParam(" + std::to_string(id) + ")");
}
HRESULT FakeAudioEngine::GetParam(uint32_t id, void*, uint32_t) {
  return NotAvailable("GetParam(" + std::to_string(id) + ")");
}
HRESULT FakeAudioEngine::SetCapVolume(uint32_t) { return NotAvailable("SetCapVolume"); }
HRESULT FakeAudioEngine::GetCapVolume(uint32_t*, uint32_t*, uint32_t*) { return NotAvailable("GetCapVolume"); }
HRESULT FakeAudioEngine::GetSysCapVolume(uint32_t*, uint32_t*, uint32_t*) { return NotAvailable("GetSysCapVolume"); }
HRESULT FakeAudioEngine::SetPlayVolume(uint32_t) { return NotAvailable("SetPlayVolume"); }
HRESULT FakeAudioEngine::GetPlayVolume(uint32_t*, uint32_t*, uint32_t*) { return NotAvailable("GetPlayVolume"); }
HRESULT FakeAudioEngine::GetSysPlayVolume(uint32_t*, uint32_t*, uint32_t*) { return NotAvailable("GetSysPlayVolume"); }
HRESULT FakeAudioEngine::SetCapMute(uint8_t) { return NotAvailable("SetCapMute"); }
HRESULT FakeAudioEngine::GetCapMute(uint8_t*) { return NotAvailable("GetCapMute"); }
HRESULT FakeAudioEngine::GetSysCapMute(uint8_t*) { return NotAvailable("GetSysCapMute"); }
HRESULT FakeAudioEngine::SetPlayMute(uint8_t) { return NotAvailable("SetPlayMute"); }
HRESULT FakeAudioEngine::GetPlayMute(uint8_t*) { return NotAvailable("GetPlayMute"); }
HRESULT FakeAudioEngine::GetSysPlayMute(uint8_t*) { return NotAvailable("GetSysPlayMute"); }
HRESULT FakeAudioEngine::SetCapInputType(int32_t) { return NotAvailable("SetCapInputType"); }
HRESULT FakeAudioEngine::GetCapInputType(int32_t*) { return NotAvailable("GetCapInputType"); }
// No parameter is supported, in line with SetParam and GetParam, which refuse every id.
bool FakeAudioEngine::IsParamSupported(uint32_t id) {
  Note("IsParamSupported(" + std::to_string(id) + ")");
  return false;
}
HRESULT FakeAudioEngine::StartDelayDetect(const char*, uint32_t) { return NotAvailable("StartDelayDetect"); }
HRESULT FakeAudioEngine::StopDelayDetect() { return NotAvailable("StopDelayDetect"); }
HRESULT FakeAudioEngine::SetEchoDelayTime(int32_t) { return NotAvailable("SetEchoDelayTime"); }
HRESULT FakeAudioEngine::GetEngineInfo(WAVEFORMATEX*) { return NotAvailable("GetEngineInfo"); }

HRESULT FakeAudioEngine::UnInitialize() {
  Note("UnInitialize");
  return S_OK;
}

uint32_t FakeAudioEngine::GetCapDevCount() {
  Note("GetCapDevCount");
  std::lock_guard<std::mutex> hold(m_mutex);
  return uint32_t(m_captureDevices.size());
}

HRESULT FakeAudioEngine::GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) {
  Note("GetAudioCapDevInfo(" + std::to_string(index) + ")");
  std::lock_guard<std::mutex> hold(m_mutex);
  // With two devices the valid indexes are 0 and 1; index 2, a null buffer or a zero length is an
  // invalid argument, while a name that cannot be converted is a plain failure.
  if (!name || length == 0 || index >= m_captureDevices.size()) return E_INVALIDARG;
  return WBASELIB::Utf8ToWide(m_captureDevices[index].c_str(), name, length) ? S_OK : E_FAIL;
}

// Reports no playback device at all, though StartPlay accepts any index.
uint32_t FakeAudioEngine::GetPlayDevCount() {
  Note("GetPlayDevCount");
  return 0;
}

HRESULT FakeAudioEngine::GetPlayDevInfo(uint32_t index, wchar_t*) {
  return NotAvailable("GetPlayDevInfo(" + std::to_string(index) + ")");
}

// Keeps the bare pointer, once: adding the same plug-in twice leaves PluginCount at 1 but two
// entries in Calls. The name is only checked for null.
HRESULT FakeAudioEngine::AddAudioPlugin(void* plugin, const wchar_t* name) {
  Note("AddAudioPlugin");
  if (!plugin || !name) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_mutex);
  if (std::find(m_plugins.begin(), m_plugins.end(), plugin) == m_plugins.end()) m_plugins.push_back(plugin);
  return S_OK;
}

// Removing a plug-in that was never added succeeds as well.
HRESULT FakeAudioEngine::RemoveAudioPlugin(void* plugin) {
  Note("RemoveAudioPlugin");
  std::lock_guard<std::mutex> hold(m_mutex);
  std::erase(m_plugins, plugin);
  return S_OK;
}

HRESULT FakeAudioEngine::UpdateAudioDevice() {
  Note("UpdateAudioDevice");
  return S_OK;
}

int32_t FakeAudioEngine::GetCapEnergy() {
  Note("GetCapEnergy");
  return 0;
}
int32_t FakeAudioEngine::GetPlayEnergy() {
  Note("GetPlayEnergy");
  return 0;
}
HRESULT FakeAudioEngine::StartStatistic(uint32_t) { return NotAvailable("StartStatistic"); }
HRESULT FakeAudioEngine::StopStatistic() { return NotAvailable("StopStatistic"); }
HRESULT FakeAudioEngine::GetStatistic(uint32_t, uint32_t*, uint32_t*) { return NotAvailable("GetStatistic"); }

// Replaces this engine's list only. Nothing is announced; the change shows when the devices are
// next asked for.
void FakeAudioEngine::SetCaptureDevices(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_captureDevices = names;
}

// A copy, so a test can read it while other threads go on calling the engine.
std::vector<std::string> FakeAudioEngine::Calls() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_calls;
}

size_t FakeAudioEngine::PluginCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_plugins.size();
}

}  // namespace testsupport
