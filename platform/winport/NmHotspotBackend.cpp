// The hosted access point over NetworkManager's D-Bus interface.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winport/HotspotBackend.h"

namespace winport {

namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kManagerPath[] = "/org/freedesktop/NetworkManager";
constexpr char kSettingsPath[] = "/org/freedesktop/NetworkManager/Settings";
constexpr char kConnectionId[] = "Corvalink Hotspot";
constexpr uint32_t kDeviceTypeWifi = 2;
constexpr uint32_t kWifiCapabilityAp = 0x40;
constexpr uint32_t kActivated = 2;
constexpr uint32_t kChannel = 6;

uint32_t Code(int rc) { return rc < 0 ? uint32_t(-rc) : uint32_t(EIO); }

// What the backend reads of a connection's settings.
struct ConnectionFacts {
  std::string id, ssid, psk, mode;
  uint32_t channel = 0;
};

// Reads one variant value into out when it is of a kind kept, else skips it.
int ReadVariant(sd_bus_message* m, const std::string& group, const std::string& key, ConnectionFacts* out) {
  const char* contents = nullptr;
  int rc = sd_bus_message_peek_type(m, nullptr, &contents);
  if (rc < 0) return rc;
  const std::string type = contents ? contents : "";
  if ((rc = sd_bus_message_enter_container(m, 'v', contents)) < 0) return rc;
  if (type == "s" && ((group == "connection" && key == "id") || (group == "802-11-wireless" && key == "mode") ||
                      (group == "802-11-wireless-security" && key == "psk"))) {
    const char* text = nullptr;
    if ((rc = sd_bus_message_read(m, "s", &text)) < 0) return rc;
    (key == "id" ? out->id : key == "mode" ? out->mode : out->psk) = text ? text : "";
  } else if (type == "ay" && group == "802-11-wireless" && key == "ssid") {
    const void* bytes = nullptr;
    size_t size = 0;
    if ((rc = sd_bus_message_read_array(m, 'y', &bytes, &size)) < 0) return rc;
    out->ssid.assign(static_cast<const char*>(bytes), size);
  } else if (type == "u" && group == "802-11-wireless" && key == "channel") {
    if ((rc = sd_bus_message_read(m, "u", &out->channel)) < 0) return rc;
  } else {
    if ((rc = sd_bus_message_skip(m, contents)) < 0) return rc;
  }
  return sd_bus_message_exit_container(m);
}

// Walks an a{sa{sv}} reply.
int ReadSettings(sd_bus_message* m, ConnectionFacts* out) {
  int rc = sd_bus_message_enter_container(m, 'a', "{sa{sv}}");
  if (rc < 0) return rc;
  while ((rc = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
    const char* group = nullptr;
    if ((rc = sd_bus_message_read(m, "s", &group)) < 0) return rc;
    if ((rc = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return rc;
    while ((rc = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
      const char* key = nullptr;
      if ((rc = sd_bus_message_read(m, "s", &key)) < 0) return rc;
      if ((rc = ReadVariant(m, group ? group : "", key ? key : "", out)) < 0) return rc;
      if ((rc = sd_bus_message_exit_container(m)) < 0) return rc;
    }
    if (rc < 0) return rc;
    if ((rc = sd_bus_message_exit_container(m)) < 0) return rc;
    if ((rc = sd_bus_message_exit_container(m)) < 0) return rc;
  }
  if (rc < 0) return rc;
  return sd_bus_message_exit_container(m);
}

class NmHotspotBackend final : public HotspotBackend {
 public:
  ~NmHotspotBackend() override { Close(); }
  bool Present() const override { return true; }

  uint32_t Open() override {
    if (m_bus) return 0;
    int rc = sd_bus_open_system(&m_bus);
    if (rc < 0) {
      m_bus = nullptr;
      return Code(rc);
    }
    sd_bus_set_method_call_timeout(m_bus, 5 * 1000 * 1000);
    if ((rc = FindDevice()) < 0) {
      Close();
      return Code(rc);
    }
    FindConnection();
    return 0;
  }
  uint32_t InitSettings() override { return m_bus ? 0 : EBADF; }
  uint32_t QueryEnabled(bool* enabled) override {
    if (!m_bus) return EBADF;
    if (enabled) *enabled = true;
    return 0;
  }
  uint32_t QueryConnectionSettings(std::string* ssid, uint32_t* maxPeers) override {
    if (!m_bus) return EBADF;
    ConnectionFacts facts;
    if (!m_connection.empty()) {
      const int rc = Settings(m_connection, &facts);
      if (rc < 0) return Code(rc);
    }
    if (ssid) *ssid = facts.ssid;
    if (maxPeers) *maxPeers = m_maxPeers;
    return 0;
  }
  uint32_t QuerySecondaryKey(std::string* passphrase) override {
    if (!m_bus) return EBADF;
    ConnectionFacts facts;
    if (!m_connection.empty()) {
      sd_bus_message* reply = nullptr;
      sd_bus_error error = SD_BUS_ERROR_NULL;
      int rc = sd_bus_call_method(m_bus, kService, m_connection.c_str(), "org.freedesktop.NetworkManager.Settings.Connection",
                                  "GetSecrets", &error, &reply, "s", "802-11-wireless-security");
      if (rc >= 0) rc = ReadSettings(reply, &facts);
      sd_bus_message_unref(reply);
      sd_bus_error_free(&error);
      // Where secrets are not handed out on request, the settings may carry them.
      if (facts.psk.empty()) Settings(m_connection, &facts);
    }
    if (passphrase) *passphrase = facts.psk;
    return 0;
  }
  uint32_t Close() override {
    if (!m_bus) return EBADF;
    sd_bus_flush_close_unref(m_bus);
    m_bus = nullptr;
    return 0;
  }
  uint32_t QueryStatus(HotspotStatus* status) override {
    if (!m_bus) return EBADF;
    std::string active;
    int rc = ObjectProperty(m_device, "org.freedesktop.NetworkManager.Device", "ActiveConnection", &active);
    if (rc < 0) return Code(rc);
    bool ours = false;
    uint32_t state = 0;
    if (!active.empty() && active != "/") {
      std::string connection;
      if (ObjectProperty(active, "org.freedesktop.NetworkManager.Connection.Active", "Connection", &connection) >= 0)
        ours = connection == m_connection;
      UIntProperty(active, "org.freedesktop.NetworkManager.Connection.Active", "State", &state);
    }
    const bool running = ours && state == kActivated;
    if (status) {
      status->state = running ? HotspotState::kActive : HotspotState::kIdle;
      ConnectionFacts facts;
      if (running && Settings(m_connection, &facts) >= 0 && facts.channel >= 1 && facts.channel <= 13)
        status->channelFrequency = 2407 + 5 * facts.channel;
      else
        status->channelFrequency = 0;
      status->interfaceName = m_interface;
    }
    return 0;
  }
  uint32_t Start() override {
    if (!m_bus) return EBADF;
    if (m_connection.empty()) return EINVAL;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int rc = sd_bus_call_method(m_bus, kService, kManagerPath, "org.freedesktop.NetworkManager",
                                      "ActivateConnection", &error, &reply, "ooo", m_connection.c_str(),
                                      m_device.c_str(), "/");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return rc < 0 ? Code(rc) : 0;
  }
  uint32_t SetConnectionSettings(const std::string& ssid, uint32_t maxPeers) override {
    if (!m_bus) return EBADF;
    if (ssid.empty() || ssid.size() > 32) return EINVAL;
    m_ssid = ssid;
    m_maxPeers = maxPeers;
    return Write();
  }
  uint32_t SetSecondaryKey(const std::string& passphrase) override {
    if (!m_bus) return EBADF;
    if (passphrase.size() < 8 || passphrase.size() > 63) return EINVAL;
    m_psk = passphrase;
    return Write();
  }
  uint32_t Stop() override {
    if (!m_bus) return EBADF;
    std::string active;
    int rc = ObjectProperty(m_device, "org.freedesktop.NetworkManager.Device", "ActiveConnection", &active);
    if (rc < 0) return Code(rc);
    if (active.empty() || active == "/") return 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    rc = sd_bus_call_method(m_bus, kService, kManagerPath, "org.freedesktop.NetworkManager", "DeactivateConnection",
                            &error, nullptr, "o", active.c_str());
    sd_bus_error_free(&error);
    return rc < 0 ? Code(rc) : 0;
  }

 private:
  int ObjectProperty(const std::string& path, const char* interface, const char* name, std::string* out) {
    char* value = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int rc = sd_bus_get_property_string(m_bus, kService, path.c_str(), interface, name, &error, &value);
    sd_bus_error_free(&error);
    if (rc >= 0 && value) *out = value;
    free(value);
    if (rc >= 0) return rc;
    // Object paths are not strings on the wire.
    sd_bus_message* reply = nullptr;
    sd_bus_error again = SD_BUS_ERROR_NULL;
    int got = sd_bus_get_property(m_bus, kService, path.c_str(), interface, name, &again, &reply, "o");
    const char* object = nullptr;
    if (got >= 0) got = sd_bus_message_read(reply, "o", &object);
    if (got >= 0 && object) *out = object;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&again);
    return got;
  }
  int UIntProperty(const std::string& path, const char* interface, const char* name, uint32_t* out) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int rc = sd_bus_get_property_trivial(m_bus, kService, path.c_str(), interface, name, &error, 'u', out);
    sd_bus_error_free(&error);
    return rc;
  }
  int FindDevice() {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int rc = sd_bus_call_method(m_bus, kService, kManagerPath, "org.freedesktop.NetworkManager", "GetDevices", &error,
                                &reply, "");
    sd_bus_error_free(&error);
    if (rc < 0) return rc;
    std::vector<std::string> devices;
    if ((rc = sd_bus_message_enter_container(reply, 'a', "o")) >= 0) {
      const char* path = nullptr;
      while ((rc = sd_bus_message_read(reply, "o", &path)) > 0) devices.emplace_back(path);
    }
    sd_bus_message_unref(reply);
    for (const std::string& device : devices) {
      uint32_t type = 0, capabilities = 0;
      if (UIntProperty(device, "org.freedesktop.NetworkManager.Device", "DeviceType", &type) < 0 ||
          type != kDeviceTypeWifi)
        continue;
      if (UIntProperty(device, "org.freedesktop.NetworkManager.Device.Wireless", "WirelessCapabilities",
                       &capabilities) < 0 ||
          !(capabilities & kWifiCapabilityAp))
        continue;
      m_device = device;
      ObjectProperty(device, "org.freedesktop.NetworkManager.Device", "Interface", &m_interface);
      return 0;
    }
    return -ENODEV;
  }
  int Settings(const std::string& path, ConnectionFacts* facts) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int rc = sd_bus_call_method(m_bus, kService, path.c_str(), "org.freedesktop.NetworkManager.Settings.Connection",
                                "GetSettings", &error, &reply, "");
    if (rc >= 0) rc = ReadSettings(reply, facts);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return rc;
  }
  // Our connection among the saved ones, by its id.
  void FindConnection() {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int rc = sd_bus_call_method(m_bus, kService, kSettingsPath, "org.freedesktop.NetworkManager.Settings",
                                "ListConnections", &error, &reply, "");
    sd_bus_error_free(&error);
    std::vector<std::string> paths;
    if (rc >= 0 && sd_bus_message_enter_container(reply, 'a', "o") >= 0) {
      const char* path = nullptr;
      while (sd_bus_message_read(reply, "o", &path) > 0) paths.emplace_back(path);
    }
    sd_bus_message_unref(reply);
    for (const std::string& path : paths) {
      ConnectionFacts facts;
      if (Settings(path, &facts) >= 0 && facts.id == kConnectionId) {
        m_connection = path;
        m_ssid = facts.ssid;
        return;
      }
    }
  }
  int AppendSettings(sd_bus_message* m) {
    int rc = sd_bus_message_open_container(m, 'a', "{sa{sv}}");
    const auto group = [&](const char* name, const std::function<void()>& body) {
      if (rc < 0) return;
      if ((rc = sd_bus_message_open_container(m, 'e', "sa{sv}")) < 0) return;
      if ((rc = sd_bus_message_append(m, "s", name)) < 0) return;
      if ((rc = sd_bus_message_open_container(m, 'a', "{sv}")) < 0) return;
      body();
      if (rc >= 0) rc = sd_bus_message_close_container(m);
      if (rc >= 0) rc = sd_bus_message_close_container(m);
    };
    const auto text = [&](const char* key, const std::string& value) {
      if (rc >= 0) rc = sd_bus_message_append(m, "{sv}", key, "s", value.c_str());
    };
    group("connection", [&] {
      text("id", kConnectionId);
      text("type", "802-11-wireless");
      if (rc >= 0) rc = sd_bus_message_append(m, "{sv}", "autoconnect", "b", 1);
    });
    group("802-11-wireless", [&] {
      if (rc >= 0) rc = sd_bus_message_open_container(m, 'e', "sv");
      if (rc >= 0) rc = sd_bus_message_append(m, "s", "ssid");
      if (rc >= 0) rc = sd_bus_message_open_container(m, 'v', "ay");
      if (rc >= 0) rc = sd_bus_message_append_array(m, 'y', m_ssid.data(), m_ssid.size());
      if (rc >= 0) rc = sd_bus_message_close_container(m);
      if (rc >= 0) rc = sd_bus_message_close_container(m);
      text("mode", "ap");
      text("band", "bg");
      if (rc >= 0) rc = sd_bus_message_append(m, "{sv}", "channel", "u", kChannel);
    });
    group("802-11-wireless-security", [&] {
      text("key-mgmt", "wpa-psk");
      text("psk", m_psk);
    });
    group("ipv4", [&] { text("method", "shared"); });
    group("ipv6", [&] { text("method", "ignore"); });
    if (rc >= 0) rc = sd_bus_message_close_container(m);
    return rc;
  }
  // Saves the connection once name and key are both known: a new one, or ours updated.
  uint32_t Write() {
    if (m_ssid.empty() || m_psk.empty()) return 0;
    sd_bus_message* call = nullptr;
    const bool update = !m_connection.empty();
    int rc = update ? sd_bus_message_new_method_call(m_bus, &call, kService, m_connection.c_str(),
                                                     "org.freedesktop.NetworkManager.Settings.Connection", "Update")
                    : sd_bus_message_new_method_call(m_bus, &call, kService, kSettingsPath,
                                                     "org.freedesktop.NetworkManager.Settings", "AddConnection");
    if (rc >= 0) rc = AppendSettings(call);
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (rc >= 0) rc = sd_bus_call(m_bus, call, 0, &error, &reply);
    if (rc >= 0 && !update) {
      const char* path = nullptr;
      if ((rc = sd_bus_message_read(reply, "o", &path)) >= 0 && path) m_connection = path;
    }
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_error_free(&error);
    return rc < 0 ? Code(rc) : 0;
  }

  sd_bus* m_bus = nullptr;
  std::string m_device;
  std::string m_interface;
  std::string m_connection;
  std::string m_ssid;
  std::string m_psk;
  uint32_t m_maxPeers = 100;
};

}  // namespace

std::unique_ptr<HotspotBackend> CreateNetworkManagerHotspotBackend() { return std::make_unique<NmHotspotBackend>(); }

}  // namespace winport
