#include "tools/uifront/ReachCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/main_loop.h"
#include "ui/app/net/BLNetManager.h"
#include "ui/app/net/NetworkUtils.h"

int ReachCommand(int argc, char** argv) {
  bool watch = false;
  long seconds = -1;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--watch") == 0) {
      watch = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds < 0) seconds = -2;
    } else {
      seconds = -2;
    }
  }
  if (seconds == -2 || (seconds >= 0 && !watch)) {
    std::fprintf(stderr, "usage: uifront reach [--watch [--seconds N]]\n");
    return 2;
  }
  std::printf("probe %s\nenable %d\navailable %d\nwifi %d\n", BLNetManager::probeAddress(),
              BLNetManager::isEnableNetwork() ? 1 : 0, NetworkUtils::isNetworkAvailable() ? 1 : 0,
              BLNetManager::isWifi() ? 1 : 0);
  std::fflush(stdout);
  if (!watch) return 0;

  platform::MainLoop& loop = platform::ProcessMainLoop();
  loop.RunUntilIdle();  // this thread is the main thread
  auto target = std::make_shared<NSObject>();
  BLNetManager::monitorWithTarget(target, [](bool reachable, BLReachability&) {
    std::printf("changed %d available %d\n", reachable ? 1 : 0, NetworkUtils::isNetworkAvailable() ? 1 : 0);
    std::fflush(stdout);
  });
  std::printf("watching\n");
  std::fflush(stdout);
  if (seconds >= 0) {
    loop.PumpFor(static_cast<uint32_t>(seconds * 1000));
    return 0;
  }
  return loop.Run() ? 0 : 1;
}
