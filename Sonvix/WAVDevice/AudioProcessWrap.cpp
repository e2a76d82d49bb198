/*
 * Owns one processor handle and a counted reference to a configuration object, and turns the
 * processor functions' true or false into S_OK or E_FAIL. The constructor asks the factory for the
 * configuration, Create builds a processor with it, and SetParam, Process and the getters pass the
 * handle on. Create may be called again: it replaces the processor, and the configuration too if
 * given one.
 */
#include "Sonvix/WAVDevice/AudioProcessWrap.h"

#include <new>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/iconfigcenter.h"

#define WRAP_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/AudioProcessWrap", __LINE__, __VA_ARGS__)

namespace av_device {

CAudioProcessWrap::CAudioProcessWrap(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("AudioProcessWrap", outer, factory) {
  if (!factory) return;
  void* config = nullptr;
  if (FAILED(factory->QueryInterface(IID_IConfigCenter, &config)) || !config) {
    WRAP_LOG("ERR:CAudioProcessWrap QueryInterface ConfigCenter Component failed.\n");
    return;
  }
  // Keeps the reference QueryInterface returned; it is released in the destructor or when Create
  // takes another configuration.
  m_config = static_cast<IConfigCenter*>(config);
}

CAudioProcessWrap::~CAudioProcessWrap() {
  // The processor was given m_config when created, so it is destroyed before that reference is
  // released.
  WAudio_Processer_Destroy(m_processer);
  m_processer = nullptr;
  if (m_config) m_config->Release();
}

FRAMEWORKSDK::INonDelegatingUnknown* CAudioProcessWrap::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                       HRESULT* hr) {
  WRAP_LOG("Call Interface CAudioProcessWrap::CreateInstance\n");
  return FRAMEWORKSDK::NewComponent<CAudioProcessWrap>(outer, factory, hr);
}

HRESULT CAudioProcessWrap::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAudioProcessor) {
    *out = static_cast<IAudioProcessor*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CAudioProcessWrap::Create(const AudioProcesserParam* param, IConfigCenter* config) {
  WRAP_LOG("Call Interface CAudioProcessWrap::Create\n");
  // Tested first, so a null param leaves the current processor running. Past this point the old
  // one is gone, even if creating the new one fails.
  if (!param) return E_POINTER;
  WAudio_Processer_Destroy(m_processer);
  m_processer = nullptr;
  if (config) {
    // AddRef comes before Release because config may be the object already held: a count of 1 goes
    // to 2 and back to 1, where the other order would drop it to 0 and delete it.
    config->AddRef();
    if (m_config) m_config->Release();
    m_config = config;
  }
  m_processer = WAudio_Processer_Create(false, param, m_config, 0);
  return m_processer ? S_OK : E_FAIL;
}

HRESULT CAudioProcessWrap::Destroy() {
  WRAP_LOG("Call Interface CAudioProcessWrap::Destroy\n");
  WAudio_Processer_Destroy(m_processer);
  // m_config is kept, so a later Create with a null config can still use it.
  m_processer = nullptr;
  return S_OK;
}

HRESULT CAudioProcessWrap::SetParam(uint32_t id, const void* value, uint32_t size) {
  WRAP_LOG("Call Interface CAudioProcessWrap::SetParam nParamType[%d]\n", int(id));
  return WAudio_Processer_SetParam(m_processer, id, value, size) ? S_OK : E_FAIL;
}

uint32_t CAudioProcessWrap::GetEnergy() {
  WRAP_LOG("Call Interface CAudioProcessWrap::GetEnergy\n");
  return WAudio_Processer_GetEnergy(m_processer);
}

HRESULT CAudioProcessWrap::Process(audio_filter::AudioCodecFrame* frame) {
  if (!frame) return E_POINTER;
  return WAudio_Processer_Process(m_processer, frame) ? S_OK : E_FAIL;
}

uint32_t CAudioProcessWrap::GetFrameBytes() { return WAudio_Processer_GetInputFrameSize(m_processer); }

HRESULT CAudioProcessWrap::GetParam(uint32_t id, void* value, uint32_t size) {
  WRAP_LOG("Call Interface CAudioProcessWrap::GetParam nParamType[%d]\n", int(id));
  return WAudio_Processer_GetParam(m_processer, id, value, size) ? S_OK : E_FAIL;
}

}  // namespace av_device
