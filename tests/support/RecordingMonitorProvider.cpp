/*
 * Keeps the added sinks in one list and hands out copies of it, taking one mutex on each access so
 * that different threads can add, remove and look.
 */
#include "tests/support/RecordingMonitorProvider.h"

#include <algorithm>

namespace testsupport {

HRESULT RecordingMonitor::AddMonitorDataSink(IMonitorDataSink* sink, void* userData) {
  if (!sink) return E_FAIL;
  std::lock_guard<std::mutex> hold(m_mutex);
  // A sink added twice keeps its first user value and its place; the second call still succeeds.
  for (const auto& entry : m_sinks)
    if (entry.first == sink) return S_OK;
  m_sinks.emplace_back(sink, userData);
  return S_OK;
}

HRESULT RecordingMonitor::RemoveMonitorDataSink(IMonitorDataSink* sink) {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::erase_if(m_sinks, [sink](const auto& entry) { return entry.first == sink; });
  return S_OK;
}

uint16_t RecordingMonitor::GetGlobalSessionOption() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_networkType;
}

void RecordingMonitor::SetNetworkType(uint16_t type) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_networkType = type;
}

std::vector<std::pair<IMonitorDataSink*, void*>> RecordingMonitor::Sinks() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_sinks;
}

HRESULT RecordingMonitorProvider::GetMonitor(IMonitor** out) {
  // The monitor is a member, so this pointer dies with the provider.
  if (!out) return E_POINTER;
  *out = &m_monitor;
  return S_OK;
}

}  // namespace testsupport
