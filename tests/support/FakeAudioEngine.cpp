#include "tests/support/FakeAudioEngine.h"

#include <algorithm>

#include "base/charset.h"

namespace testsupport {

namespace {
std::mutex g_engineMutex;
FakeAudioEngine* g_last = nullptr;               // guarded by g_engineMutex
std::vector<std::string> g_defaultDevices = {};  // guarded by g_engineMutex

IUnknown* CreateFakeEngine() {
  auto* engine = new FakeAudioEngine();
  engine->NonDelegatingAddRef();
  return engine->GetOwner();
}
}  // namespace

FakeAudioEngine::FakeAudioEngine() : CFrameUnknown("FakeAudioEngine", nullptr, nullptr) {
  std::lock_guard<std::mutex> hold(g_engineMutex);
  m_captureDevices = g_defaultDevices;
  g_last = this;
}

FakeAudioEngine::~FakeAudioEngine() {
  std::lock_guard<std::mutex> hold(g_engineMutex);
  if (g_last == this) g_last = nullptr;
}

void FakeAudioEngine::Install(bool install) { av_device::SetAudioEngineCreator(install ? &CreateFakeEngine : nullptr); }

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

void FakeAudioEngine::Note(const std::string& call) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_calls.push_back(call);
}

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
  if (!name || length == 0 || index >= m_captureDevices.size()) return E_INVALIDARG;
  return WBASELIB::Utf8ToWide(m_captureDevices[index].c_str(), name, length) ? S_OK : E_FAIL;
}

HRESULT FakeAudioEngine::AddAudioPlugin(void* plugin, const wchar_t* name) {
  Note("AddAudioPlugin");
  if (!plugin || !name) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_mutex);
  if (std::find(m_plugins.begin(), m_plugins.end(), plugin) == m_plugins.end()) m_plugins.push_back(plugin);
  return S_OK;
}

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

void FakeAudioEngine::SetCaptureDevices(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_captureDevices = names;
}

std::vector<std::string> FakeAudioEngine::Calls() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_calls;
}

size_t FakeAudioEngine::PluginCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_plugins.size();
}

}  // namespace testsupport
