#pragma once
// Stands in for the WLAN hosted-network service: a Wi-Fi access point that this machine
// hosts, with a network name, a WPA passphrase and an IPv4 network it shares. Each
// operation stands for one WLAN entry point and answers 0 or an error code (an errno
// value, or kHotspotUnsupported); Present() stands for the WLAN library being loaded.
// Backends: NetworkManager (the process's default), none (every call refused, as without
// the library) and a virtual one of plain state that tests drive; the process's backend
// is chosen in one place.
// Callers serialise their calls (the access point manager's lock).
#include <cstdint>
#include <memory>
#include <string>

namespace winport {

inline constexpr uint32_t kHotspotUnsupported = 0x80070032u;  // as ERROR_NOT_SUPPORTED

// 0 unavailable, 1 idle, 2 active.
enum class HotspotState : uint32_t { kUnavailable = 0, kIdle = 1, kActive = 2 };

struct HotspotStatus {
  HotspotState state = HotspotState::kUnavailable;
  uint32_t channelFrequency = 0;  // MHz
  // The access point's network interface (the hosted network's adapter id).
  std::string interfaceName;
};

class HotspotBackend {
 public:
  virtual ~HotspotBackend() = default;
  virtual bool Present() const = 0;
  virtual uint32_t Open() = 0;
  virtual uint32_t InitSettings() = 0;
  virtual uint32_t QueryEnabled(bool* enabled) = 0;
  virtual uint32_t QueryConnectionSettings(std::string* ssid, uint32_t* maxPeers) = 0;
  virtual uint32_t QuerySecondaryKey(std::string* passphrase) = 0;
  virtual uint32_t Close() = 0;
  virtual uint32_t QueryStatus(HotspotStatus* status) = 0;
  virtual uint32_t Start() = 0;
  virtual uint32_t SetConnectionSettings(const std::string& ssid, uint32_t maxPeers) = 0;
  virtual uint32_t SetSecondaryKey(const std::string& passphrase) = 0;
  virtual uint32_t Stop() = 0;
};

// Every operation refused.
class NoHotspotBackend final : public HotspotBackend {
 public:
  bool Present() const override { return false; }
  uint32_t Open() override { return kHotspotUnsupported; }
  uint32_t InitSettings() override { return kHotspotUnsupported; }
  uint32_t QueryEnabled(bool*) override { return kHotspotUnsupported; }
  uint32_t QueryConnectionSettings(std::string*, uint32_t*) override { return kHotspotUnsupported; }
  uint32_t QuerySecondaryKey(std::string*) override { return kHotspotUnsupported; }
  uint32_t Close() override { return kHotspotUnsupported; }
  uint32_t QueryStatus(HotspotStatus*) override { return kHotspotUnsupported; }
  uint32_t Start() override { return kHotspotUnsupported; }
  uint32_t SetConnectionSettings(const std::string&, uint32_t) override { return kHotspotUnsupported; }
  uint32_t SetSecondaryKey(const std::string&) override { return kHotspotUnsupported; }
  uint32_t Stop() override { return kHotspotUnsupported; }
};

// An access point where no radio can host (channel 6, 2437 MHz), with the count of each
// change for tests; a station stands in by presenting a name and a passphrase to
// Associate. Any thread; guarded by its own lock.
//
// With a station name it is a network in the caller's network namespace (root): Open
// makes a veth pair, the access point's end with 10.42.0.1/24 and up, the station's end
// down; Start runs a dnsmasq for DHCP on the access point's end, as NetworkManager's
// shared mode does; Associate raises the station's link only for the running name and
// passphrase; Stop ends dnsmasq and lowers the station's link; Close (and the
// destructor) removes the pair. Without one it is plain state.
class VirtualHotspotBackend final : public HotspotBackend {
 public:
  explicit VirtualHotspotBackend(std::string interfaceName = "vap0", std::string stationName = {});
  ~VirtualHotspotBackend() override;
  bool Present() const override { return true; }
  uint32_t Open() override;
  uint32_t InitSettings() override { return 0; }
  uint32_t QueryEnabled(bool* enabled) override;
  uint32_t QueryConnectionSettings(std::string* ssid, uint32_t* maxPeers) override;
  uint32_t QuerySecondaryKey(std::string* passphrase) override;
  uint32_t Close() override;
  uint32_t QueryStatus(HotspotStatus* status) override;
  uint32_t Start() override;
  uint32_t SetConnectionSettings(const std::string& ssid, uint32_t maxPeers) override;
  uint32_t SetSecondaryKey(const std::string& passphrase) override;
  uint32_t Stop() override;

  // True when the access point runs and both match (the WPA handshake stood in). With a
  // network, the station's link goes up then, else down; stationNamespace names the
  // network namespace the station's end was moved to (empty: the caller's).
  bool Associate(const std::string& ssid, const std::string& passphrase,
                 const std::string& stationNamespace = {}) const;
  struct Counts {
    int starts = 0, stops = 0, nameSets = 0, keySets = 0;
  };
  Counts Changes() const;
  // Set from outside, as another program of the machine would.
  void SetActive(bool active);
  // The next Start fails with this code (0: none).
  void FailNextStart(uint32_t code);

 private:
  struct State;
  const std::unique_ptr<State> m_state;
};

// NetworkManager over the system bus (sd-bus): on the first Wi-Fi device able to host, a
// connection "Corvalink Hotspot" of mode "ap" (channel 6), WPA-PSK and IPv4 "shared";
// the state, frequency, name and key are read back from NetworkManager. Any thread;
// callers serialise.
std::unique_ptr<HotspotBackend> CreateNetworkManagerHotspotBackend();

// The process's backend; never null. Installing null restores the default
// (NetworkManager).
HotspotBackend& CurrentHotspotBackend();
void InstallHotspotBackend(HotspotBackend* backend);

}  // namespace winport
