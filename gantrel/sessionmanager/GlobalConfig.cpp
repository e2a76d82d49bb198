#include "gantrel/sessionmanager/GlobalConfig.h"

#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/framework/itimermanager.h"
#include "gantrel/wnetwork/iwnetwork.h"

CGlobalConfig::~CGlobalConfig() { Uninit(); }

HRESULT CGlobalConfig::Init(IUnknown* framework, uint8_t bServerMode) {
  if (!framework) return E_POINTER;
  HRESULT hr = S_OK;
  if (!m_pNetwork) hr = framework->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_pNetwork));
  if (FAILED(hr)) {
    m_pNetwork = nullptr;
    return hr;
  }
  if (!m_pMemoryAllocator)
    hr = framework->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&m_pMemoryAllocator));
  if (FAILED(hr)) {
    m_pMemoryAllocator = nullptr;
    return hr;
  }
  if (!m_pTimerManager)
    hr = framework->QueryInterface(IID_IJwTimerManager, reinterpret_cast<void**>(&m_pTimerManager));
  if (FAILED(hr)) {
    m_pTimerManager = nullptr;
    return hr;
  }
  m_msgWriter.Init(m_pNetwork, m_pMemoryAllocator);
  // The configuration centre only switches the resolver's own DNS client; without it
  // the client is on.
  if (!m_pConfigCenter &&
      FAILED(framework->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&m_pConfigCenter))))
    m_pConfigCenter = nullptr;
  m_serverSelector.Init(m_pNetwork, &m_msgWriter, m_pConfigCenter);
  m_serverSelector.Start();
  m_bServerMode = bServerMode;
  return S_OK;
}

void CGlobalConfig::Uninit() {
  m_serverSelector.Stop();
  m_msgWriter.Release();
  m_eventPool.FreeAll();
  if (m_pNetwork) m_pNetwork->Release();
  m_pNetwork = nullptr;
  if (m_pTimerManager) m_pTimerManager->Release();
  m_pTimerManager = nullptr;
  if (m_pMemoryAllocator) m_pMemoryAllocator->Release();
  m_pMemoryAllocator = nullptr;
  if (m_pConfigCenter) m_pConfigCenter->Release();
  m_pConfigCenter = nullptr;
}

SESSION_EVENT2* CGlobalConfig::AllocEvent() {
  SESSION_EVENT2* event = m_eventPool.Alloc();
  if (event) *event = SESSION_EVENT2{};
  return event;
}

void CGlobalConfig::FreeEvent(SESSION_EVENT2* event) {
  if (!event) return;
  if (event->buffer) {
    event->buffer->Release();
    event->buffer = nullptr;
  }
  if (event->netEvent) {
    if (m_pNetwork) {
      if (event->tcp)
        m_pNetwork->FreeTcpMsg(event->socket, event->netEvent);
      else
        m_pNetwork->FreeUdpMsg(event->socket, event->netEvent);
    }
    event->netEvent = nullptr;
  }
  m_eventPool.Free(event);
}
