#include "Sonvix/WAVDevice/ScreenCapServiceImpl.h"

#include <algorithm>

#include "Sonvix/WAVDevice/AVDeviceLog.h"

#define SCREEN_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/ScreenCapServiceImpl", __LINE__, __VA_ARGS__)

namespace screen_capture_lib {

ScreenCapServiceImpl::ScreenCapServiceImpl(IUnknown* outer) : CFrameUnknown("ScreenCapService", outer, nullptr) {}

ScreenCapServiceImpl::~ScreenCapServiceImpl() {
  WBASELIB::WAutoLock hold(&m_sinkLock);
  if (m_pScreenCapSrc) m_pScreenCapSrc->SetDataSink(nullptr);
  m_pScreenCapSrc = nullptr;
  m_sinks.clear();
}

HRESULT ScreenCapServiceImpl::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IScreenCapService) return FrameGetInterface(static_cast<IScreenCapService*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

void ScreenCapServiceImpl::OnScreenData(const uint8_t* picture, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  WBASELIB::WAutoLock hold(&m_sinkLock);
  for (Entry& entry : m_sinks)
    if (entry.control.AcceptFrame()) entry.sink->OnScreenData(picture, a, b, c, d);
}

HRESULT ScreenCapServiceImpl::AddScreenDataSink(IScreenDataSink* sink) {
  SCREEN_LOG("INF:ScreenCapService::AddScreenDataSink pSink[%p] .\n", static_cast<void*>(sink));
  if (!sink) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_sinkLock);
  for (const Entry& entry : m_sinks)
    if (entry.sink == sink) return S_OK;
  if (m_rate < kDefaultRate) m_rate = kDefaultRate;
  m_sinks.push_back(Entry{sink, kDefaultRate, {}});
  if (m_sinks.size() == 1 && m_pScreenCapSrc) {
    m_pScreenCapSrc->SetDataSink(this);
    m_pScreenCapSrc->SetFrameRate(this, m_rate);
  }
  return S_OK;
}

HRESULT ScreenCapServiceImpl::AddScreenDataSinkEx(IScreenDataSink* sink, uint32_t rate) {
  SCREEN_LOG("INF:ScreenCapService::AddScreenDataSink pSink[%p] nframerate[%d] .\n", static_cast<void*>(sink),
             int(rate));
  if (!sink) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_sinkLock);
  if (m_sinks.empty()) return S_OK;
  uint32_t highest = m_rate;
  for (Entry& entry : m_sinks) {
    if (entry.sink == sink) {
      entry.rate = rate;
      entry.control.SetFrameRate(int(std::min<uint32_t>(rate, 0x7FFFFFFF)));
    }
    highest = std::max(highest, entry.rate);
  }
  if (highest != m_rate) {
    m_rate = highest;
    if (m_pScreenCapSrc) m_pScreenCapSrc->SetFrameRate(this, m_rate);
  }
  return S_OK;
}

HRESULT ScreenCapServiceImpl::RemoveScreenDataSink(IScreenDataSink* sink) {
  SCREEN_LOG("INF:ScreenCapService::RemoveScreenDataSink pSink[%p] .\n", static_cast<void*>(sink));
  if (!sink) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_sinkLock);
  std::erase_if(m_sinks, [sink](const Entry& entry) { return entry.sink == sink; });
  uint32_t highest = 0;
  for (const Entry& entry : m_sinks) highest = std::max(highest, entry.rate);
  if (m_sinks.empty()) {
    if (m_pScreenCapSrc) {
      m_pScreenCapSrc->SetDataSink(nullptr);
      m_rate = kDefaultRate;
    }
  } else if (highest != m_rate) {
    m_rate = highest;
    if (m_pScreenCapSrc) m_pScreenCapSrc->SetFrameRate(this, m_rate);
  }
  return S_OK;
}

HRESULT ScreenCapServiceImpl::SetScreenCaptureSrc(IScreenCapSrc* source) {
  WBASELIB::WAutoLock hold(&m_sinkLock);
  SCREEN_LOG("INF:ScreenCapService::SetScreenCaptureSrc m_pScreenCapSrc[%p] pSrc[%p] .\n",
             static_cast<void*>(m_pScreenCapSrc), static_cast<void*>(source));
  if (source == m_pScreenCapSrc) return S_OK;
  if (!source) {
    m_pScreenCapSrc = nullptr;
    return S_OK;
  }
  if (m_pScreenCapSrc) m_pScreenCapSrc->SetDataSink(nullptr);
  m_pScreenCapSrc = source;
  if (!m_sinks.empty()) {
    m_pScreenCapSrc->SetDataSink(this);
    m_pScreenCapSrc->SetFrameRate(this, m_rate);
  }
  return S_OK;
}

uint32_t ScreenCapServiceImpl::SourceFrameRate() {
  WBASELIB::WAutoLock hold(&m_sinkLock);
  return m_rate;
}

}  // namespace screen_capture_lib
