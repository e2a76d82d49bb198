#include "platform/winport/HotspotBackend.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace winport {

struct VirtualHotspotBackend::State {
  mutable std::mutex lock;
  std::string interfaceName;  // lock
  bool open = false;          // lock
  bool active = false;        // lock
  std::string ssid;           // lock
  std::string passphrase;     // lock
  uint32_t maxPeers = 100;    // lock
  uint32_t failStart = 0;     // lock
  Counts counts;              // lock
};

VirtualHotspotBackend::VirtualHotspotBackend(std::string interfaceName) : m_state(std::make_unique<State>()) {
  m_state->interfaceName = std::move(interfaceName);
}

VirtualHotspotBackend::~VirtualHotspotBackend() = default;

uint32_t VirtualHotspotBackend::Open() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  m_state->open = true;
  return 0;
}

uint32_t VirtualHotspotBackend::Close() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  m_state->open = false;
  return 0;
}

uint32_t VirtualHotspotBackend::QueryEnabled(bool* enabled) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (enabled) *enabled = true;
  return 0;
}

uint32_t VirtualHotspotBackend::QueryConnectionSettings(std::string* ssid, uint32_t* maxPeers) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (ssid) *ssid = m_state->ssid;
  if (maxPeers) *maxPeers = m_state->maxPeers;
  return 0;
}

uint32_t VirtualHotspotBackend::QuerySecondaryKey(std::string* passphrase) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (passphrase) *passphrase = m_state->passphrase;
  return 0;
}

uint32_t VirtualHotspotBackend::QueryStatus(HotspotStatus* status) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (status) {
    status->state = m_state->active ? HotspotState::kActive : HotspotState::kIdle;
    status->channelFrequency = m_state->active ? 2437 : 0;
    status->interfaceName = m_state->interfaceName;
  }
  return 0;
}

uint32_t VirtualHotspotBackend::Start() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (m_state->failStart != 0) {
    const uint32_t code = m_state->failStart;
    m_state->failStart = 0;
    return code;
  }
  // A WPA network needs both.
  if (m_state->ssid.empty() || m_state->passphrase.empty()) return EINVAL;
  if (!m_state->active) ++m_state->counts.starts;
  m_state->active = true;
  return 0;
}

uint32_t VirtualHotspotBackend::Stop() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (m_state->active) ++m_state->counts.stops;
  m_state->active = false;
  return 0;
}

uint32_t VirtualHotspotBackend::SetConnectionSettings(const std::string& ssid, uint32_t maxPeers) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (ssid.empty() || ssid.size() > 32) return EINVAL;
  m_state->ssid = ssid;
  m_state->maxPeers = maxPeers;
  ++m_state->counts.nameSets;
  return 0;
}

uint32_t VirtualHotspotBackend::SetSecondaryKey(const std::string& passphrase) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  // WPA-PSK: 8 to 63 characters.
  if (passphrase.size() < 8 || passphrase.size() > 63) return EINVAL;
  m_state->passphrase = passphrase;
  ++m_state->counts.keySets;
  return 0;
}

bool VirtualHotspotBackend::Associate(const std::string& ssid, const std::string& passphrase) const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  return m_state->active && ssid == m_state->ssid && passphrase == m_state->passphrase;
}

VirtualHotspotBackend::Counts VirtualHotspotBackend::Changes() const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  return m_state->counts;
}

void VirtualHotspotBackend::SetActive(bool active) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  m_state->active = active;
}

void VirtualHotspotBackend::FailNextStart(uint32_t code) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  m_state->failStart = code;
}

namespace {

std::atomic<HotspotBackend*> g_hotspot{nullptr};

HotspotBackend& DefaultHotspotBackend() {
  // Never destroyed: a manager may use it until the process ends.
  static HotspotBackend* const backend = CreateNetworkManagerHotspotBackend().release();
  return *backend;
}

}  // namespace

HotspotBackend& CurrentHotspotBackend() {
  HotspotBackend* installed = g_hotspot.load();
  return installed ? *installed : DefaultHotspotBackend();
}

void InstallHotspotBackend(HotspotBackend* backend) { g_hotspot.store(backend); }

}  // namespace winport
