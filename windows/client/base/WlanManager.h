#pragma once
// The process's Wi-Fi access point for the share dongles: kqcommon::WlanManager keeps
// the last known state of the hosted network and opens it with a name and passphrase;
// kqcommon::WlanHandler makes the hosted-network calls (over winport::HotspotBackend),
// each logged once where it fails. The passphrase never reaches a log.
//
// Threads: the shell's start-up, pairing, resume and adapter-check workers all call it;
// m_lock serialises every operation and guards the mirrored state.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace winport {
class HotspotBackend;
}

namespace kqcommon {

class WlanManager;

// Calls of the hosted network for one manager; used under the manager's lock only.
class WlanHandler {
 public:
  WlanHandler(WlanManager* owner, winport::HotspotBackend* backend);
  bool Init();
  bool QueryProperties();
  bool QueryStatus();
  bool SetHostedNetworkName(const std::string& name);
  bool SetHostedNetworkKey(const std::string& passphrase);
  bool StartHostedNetwork();
  bool StopHostedNetwork();
  bool Uninit();

 private:
  winport::HotspotBackend* const m_backend;  // null: no WLAN library
  bool m_open = false;
  WlanManager* const m_owner;
};

class WlanManager {
 public:
  // backend: null takes the process's (winport::CurrentHotspotBackend()).
  explicit WlanManager(winport::HotspotBackend* backend = nullptr);
  virtual ~WlanManager();
  WlanManager(const WlanManager&) = delete;
  WlanManager& operator=(const WlanManager&) = delete;

  virtual uint32_t GetChannelFrequency();
  virtual std::string GetSSID();
  virtual std::string GetKey();
  // The access point's network interface name.
  virtual std::string GetDeviceGuid();

  // True when the hosted network runs with this name (at most 32 bytes) and passphrase.
  bool OpenWifiAP(const std::string& name, const std::string& passphrase);
  // True when the hosted network runs, started with the settings it has when it did not.
  bool TryOpenWifiAP();

  // 0 unavailable, 1 idle, 2 active, as last read.
  uint32_t State();
  // Reads the hosted network's settings and state again; true when it runs.
  bool Refresh();

 private:
  friend class WlanHandler;

  std::mutex m_lock;
  std::shared_ptr<WlanHandler> m_handler;  // m_lock for every call
  bool m_enabled = false;                  // m_lock
  uint32_t m_maxPeers = 100;               // m_lock
  uint32_t m_state = 0;                    // m_lock
  uint32_t m_channelFrequency = 0;         // m_lock
  std::string m_ssid;                      // m_lock
  std::string m_key;                       // m_lock
  std::string m_deviceGuid;                // m_lock
};

}  // namespace kqcommon
