/*
 * Runs a hosted wireless network through a backend whose calls answer 0 for success and an error
 * code otherwise. The handler makes the calls and writes what it reads straight into the manager's
 * fields; the manager's public methods take the mutex once and then call the handler, which does
 * no locking itself. Init has to succeed before the other handler calls do anything, and they
 * answer false until then.
 */
#include "windows/client/base/WlanManager.h"

#include "platform/winport/HotspotBackend.h"
#include "windows/client/base/LogStatement.h"

namespace kqcommon {

namespace {

// The 802.11 SSID field.
constexpr size_t kMaxNameBytes = 32;

}  // namespace

// A backend that reports itself absent is stored as null, so one pointer test in each method
// covers both cases.
WlanHandler::WlanHandler(WlanManager* owner, winport::HotspotBackend* backend)
    : m_backend(backend && backend->Present() ? backend : nullptr), m_owner(owner) {}

// May be called before every operation: once the handle is open it answers true at once, without
// reading the settings again.
bool WlanHandler::Init() {
  KQ_LOG("%s()\n", "kqcommon::WlanHandler::Init");
  if (!m_backend) return false;
  if (m_open) return true;
  if (const uint32_t error = m_backend->Open()) {
    KQ_LOG("Unable to open a handle to the Wlan API. Error:%#x.\n", error);
    return false;
  }
  m_open = true;
  // A failure here is only logged; the handle stays open and Init still succeeds.
  if (const uint32_t error = m_backend->InitSettings())
    KQ_LOG("Unable to init hosted network settings. Error:%#x.\n", error);
  QueryProperties();
  return true;
}

// The three reads are independent, and one that fails leaves its earlier value in the manager.
// True therefore means that the handle was open, not that every value is fresh.
bool WlanHandler::QueryProperties() {
  if (!m_backend || !m_open) return false;
  bool enabled = false;
  if (const uint32_t error = m_backend->QueryEnabled(&enabled))
    KQ_LOG("Unable to query hosted network property. Error:%#x.\n", error);
  else
    m_owner->m_enabled = enabled;
  std::string ssid;
  uint32_t maxPeers = 0;
  if (const uint32_t error = m_backend->QueryConnectionSettings(&ssid, &maxPeers)) {
    KQ_LOG("Unable to query hosted network connectivity settings. Error:%#x.\n", error);
  } else {
    m_owner->m_maxPeers = maxPeers;
    // The name is cut to the 32 bytes an SSID may have, whatever length the backend reports.
    m_owner->m_ssid = ssid.substr(0, kMaxNameBytes);
  }
  std::string key;
  if (const uint32_t error = m_backend->QuerySecondaryKey(&key))
    KQ_LOG("Unable to query hosted network secondary key. Error:%#x.\n", error);
  else
    m_owner->m_key = key;
  return true;
}

// False covers an idle network as well as a failed read. After a failed read the state becomes 0,
// while the channel frequency and interface name keep their last values.
bool WlanHandler::QueryStatus() {
  if (!m_backend || !m_open) return false;
  winport::HotspotStatus status;
  if (const uint32_t error = m_backend->QueryStatus(&status)) {
    KQ_LOG("Unable to query hosted network status. Error:%#x.\n", error);
    m_owner->m_state = 0;
    return false;
  }
  m_owner->m_state = uint32_t(status.state);
  m_owner->m_channelFrequency = status.channelFrequency;
  m_owner->m_deviceGuid = status.interfaceName;
  return status.state == winport::HotspotState::kActive;
}

bool WlanHandler::SetHostedNetworkName(const std::string& name) {
  KQ_LOG("%s()\n", "kqcommon::WlanHandler::SetHostedNetworkName");
  if (!m_backend || !m_open || name.empty()) return false;
  // The limit counts bytes, not characters: eleven characters of three UTF-8 bytes each make 33
  // and are refused.
  if (name.size() > kMaxNameBytes) {
    KQ_LOG("%s(), ssid longer than %u bytes, refused.\n", "kqcommon::WlanHandler::SetHostedNetworkName",
           unsigned(kMaxNameBytes));
    return false;
  }
  // The comparison is with the name last read from the backend. A successful set does not update
  // that copy; the QueryProperties call after the next start does.
  if (!m_owner->m_ssid.empty() && m_owner->m_ssid == name) {
    KQ_LOG("%s(), ssid is same, skip.\n", "kqcommon::WlanHandler::SetHostedNetworkName");
    return true;
  }
  // Name and peer limit are set in one call, so the limit last read is passed back along with the
  // new name.
  if (const uint32_t error = m_backend->SetConnectionSettings(name, m_owner->m_maxPeers)) {
    KQ_LOG("Unable to set hosted network settings. Error:%#x.\n", error);
    return false;
  }
  return true;
}

bool WlanHandler::SetHostedNetworkKey(const std::string& passphrase) {
  KQ_LOG("%s()\n", "kqcommon::WlanHandler::SetHostedNetworkKey");
  if (!m_backend || !m_open || passphrase.empty()) return false;
  // As with the name, this compares with the key last read. An empty copy, as when no key could be
  // read, matches nothing, and the passphrase is then sent.
  if (!m_owner->m_key.empty() && m_owner->m_key == passphrase) {
    KQ_LOG("%s(), passphrase is same, skip.\n", "kqcommon::WlanHandler::SetHostedNetworkKey");
    return true;
  }
  if (const uint32_t error = m_backend->SetSecondaryKey(passphrase)) {
    KQ_LOG("Unable to set hosted network password. Error:%#x.\n", error);
    return false;
  }
  return true;
}

bool WlanHandler::StartHostedNetwork() {
  KQ_LOG("%s()\n", "kqcommon::WlanHandler::StartHostedNetwork");
  if (!m_backend || !m_open) return false;
  if (const uint32_t error = m_backend->Start()) {
    KQ_LOG("Unable to start the wireless hosted network. Error:%#x.\n", error);
    return false;
  }
  // Brings the manager's name, key and peer limit up to date with what was started. The answer
  // comes from the status read afterwards, so a start that was accepted but has not made the
  // network active gives false.
  QueryProperties();
  return QueryStatus();
}

bool WlanHandler::StopHostedNetwork() {
  KQ_LOG("%s()\n", "kqcommon::WlanHandler::StopHostedNetwork");
  if (!m_backend || !m_open) return false;
  if (const uint32_t error = m_backend->Stop()) {
    KQ_LOG("Unable to stop an existing, running Hosted Network. Error:%#x.\n", error);
    return false;
  }
  return true;
}

bool WlanHandler::Uninit() {
  KQ_LOG("%s()\n", "kqcommon::WlanHandler::Uninit");
  if (!m_backend || !m_open) return false;
  const uint32_t error = m_backend->Close();
  if (error) KQ_LOG("Unable to close a handle to the Wlan API. Error:%#x.\n", error);
  // The handle counts as closed even when Close reports an error, so a later Init opens a new one.
  m_open = false;
  return error == 0;
}

// The handler is built before the manager's later fields are initialised, so its constructor may
// store the owner pointer but must not use it.
WlanManager::WlanManager(winport::HotspotBackend* backend)
    : m_handler(std::make_shared<WlanHandler>(this, backend ? backend : &winport::CurrentHotspotBackend())) {}

WlanManager::~WlanManager() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_handler->Uninit();
}

uint32_t WlanManager::GetChannelFrequency() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_channelFrequency;
}

std::string WlanManager::GetSSID() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_ssid;
}

std::string WlanManager::GetKey() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_key;
}

std::string WlanManager::GetDeviceGuid() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_deviceGuid;
}

uint32_t WlanManager::State() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_state;
}

bool WlanManager::Refresh() {
  std::lock_guard<std::mutex> hold(m_lock);
  // The order matters: the queries need the handle that Init opens, and the status comes last
  // because its answer is the result.
  return m_handler->Init() && m_handler->QueryProperties() && m_handler->QueryStatus();
}

bool WlanManager::OpenWifiAP(const std::string& name, const std::string& passphrase) {
  std::lock_guard<std::mutex> hold(m_lock);
  bool wasActive = false;
  bool result = false;
  if (m_handler->Init()) {
    wasActive = m_handler->QueryStatus();
    // A running network is stopped before its settings change, and it is restarted even when name
    // and passphrase turn out to be the same.
    if (wasActive) m_handler->StopHostedNetwork();
    // The passphrase is tried only after the name was accepted, and the start only after both.
    if (m_handler->SetHostedNetworkName(name) && m_handler->SetHostedNetworkKey(passphrase))
      result = m_handler->StartHostedNetwork();
  }
  KQ_LOG("%s(), started=%d, ret=%d.\n", "kqcommon::WlanManager::OpenWifiAP", int(wasActive), int(result));
  return result;
}

bool WlanManager::TryOpenWifiAP() {
  std::lock_guard<std::mutex> hold(m_lock);
  bool wasActive = false;
  bool result = m_handler->Init();
  if (result) {
    wasActive = m_handler->QueryStatus();
    // A network that is already active is left alone and counts as success, with its clients
    // undisturbed by a restart.
    if (!wasActive) result = m_handler->StartHostedNetwork();
  }
  KQ_LOG("%s(), started=%d, ret=%d.\n", "kqcommon::WlanManager::TryOpenWifiAP", int(wasActive), int(result));
  return result;
}

}  // namespace kqcommon
