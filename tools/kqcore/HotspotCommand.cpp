#include "tools/kqcore/HotspotCommand.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/winport/HotspotBackend.h"
#include "windows/client/base/WinAdapters.h"
#include "windows/client/base/WlanManager.h"

namespace {

int HotspotUsage() {
  std::fprintf(stderr, "usage: kqcore hotspot open NAME PASSFILE|try|status [--backend nm|none|virtual]\n");
  return 2;
}

}  // namespace

int RunHotspot(int argc, char** argv) {
  if (argc < 3) return HotspotUsage();
  const std::string verb = argv[2];
  int last = argc;
  std::string backendName = "nm";
  if (argc >= 5 && std::strcmp(argv[argc - 2], "--backend") == 0) {
    backendName = argv[argc - 1];
    last = argc - 2;
  }
  std::unique_ptr<winport::HotspotBackend> own;
  if (backendName == "virtual") {
    own = std::make_unique<winport::VirtualHotspotBackend>();
  } else if (backendName == "none") {
    own = std::make_unique<winport::NoHotspotBackend>();
  } else if (backendName != "nm") {
    std::fprintf(stderr, "kqcore: no hotspot backend %s (nm, none or virtual)\n", backendName.c_str());
    return 2;
  }
  kqcommon::WlanManager wlan(own ? own.get() : &winport::CurrentHotspotBackend());
  bool ok = false;
  if (verb == "open" && last == 5) {
    std::ifstream in(argv[4]);
    std::string passphrase;
    if (!in || !std::getline(in, passphrase)) {
      std::fprintf(stderr, "kqcore: %s: cannot read\n", argv[4]);
      return 1;
    }
    if (!passphrase.empty() && passphrase.back() == '\r') passphrase.pop_back();
    ok = wlan.OpenWifiAP(argv[3], passphrase);
  } else if (verb == "try" && last == 3) {
    ok = wlan.TryOpenWifiAP();
  } else if (verb == "status" && last == 3) {
    ok = wlan.Refresh();
  } else {
    return HotspotUsage();
  }
  const std::string device = wlan.GetDeviceGuid();
  std::printf("%s ret=%d state=%u ssid=%s channel=%u interface=%s address=%s\n", verb.c_str(), ok ? 1 : 0,
              wlan.State(), wlan.GetSSID().c_str(), wlan.GetChannelFrequency(), device.c_str(),
              GetAdapterIpByGuid(device).c_str());
  return ok ? 0 : 1;
}
