// corecli core --config FILE --data DIR --cycles N: the start-up and quit of the user
// interface's bridge, N times in one process, through the process's conference data
// container: InitConfig, Init, an address link from the cached login, the cached
// proxy settings, Release. One line per step with its result, and the framework's
// live-object count after Init and after Release. Exit code 0 when every step went
// through and every Release left no live object.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/frameunknown.h"

namespace {

int CoreUsage() {
  std::fprintf(stderr, "usage: corecli core --config FILE --data DIR --cycles N\n");
  return 2;
}

}  // namespace

int CoreCommand(int argc, char** argv) {
  std::string config;
  std::string data;
  int cycles = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--config") == 0) {
      config = argv[i + 1];
    } else if (std::strcmp(argv[i], "--data") == 0) {
      data = argv[i + 1];
    } else if (std::strcmp(argv[i], "--cycles") == 0) {
      cycles = std::atoi(argv[i + 1]);
    } else {
      return CoreUsage();
    }
  }
  if (argc % 2 != 0 || config.empty() || data.empty() || cycles <= 0) return CoreUsage();

  CConfDataContainer* container = CConfDataContainer::GetInstance();
  bool ok = true;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const bool configured = container->InitConfig(config.c_str(), data.c_str());
    std::printf("cycle %d InitConfig %d\n", cycle, configured ? 1 : 0);
    const bool started = configured && container->Init("", data.c_str());
    std::printf("cycle %d Init %d live %d\n", cycle, started ? 1 : 0,
                FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount());
    if (started) {
      LoginParam login;
      NetworkParam network;
      container->GetLoginInfoFromCache(&login);
      container->GetLoginNetworkParamFromCache(&network);
      const bool linked = container->MakeLoginAddrLink(&login, network);
      std::printf("cycle %d MakeLoginAddrLink %d %s\n", cycle, linked ? 1 : 0, login.strLoginAddrLink.c_str());
      const bool proxied = container->SetNetworkProxy(network);
      NetworkParam applied;
      container->GetLoginNetworkParamFromCache(&applied);
      std::printf("cycle %d SetNetworkProxy %d kind 0x%x\n", cycle, proxied ? 1 : 0,
                  static_cast<unsigned>(applied.nProxyType));
      ok = ok && linked && proxied;
    }
    container->Release();
    const int32_t live = FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount();
    std::printf("cycle %d Release live %d\n", cycle, live);
    std::fflush(stdout);
    ok = ok && started && live == 0;
  }
  return ok ? 0 : 1;
}
