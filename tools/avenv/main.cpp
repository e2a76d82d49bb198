// avenv: the AV environment as a program sees it.
//   avenv info [--root DIR]      the host description (DIR stands in for "/")
//   avenv cameras [--watch]      the camera slot table; with --watch, again after each
//                                hot-plug until interrupted
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "Sonvix/WAVDevice/HardWareManager.h"
#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/IAVEnv.h"
#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/camera/CameraListWatch.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TempDir.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: avenv info [--root DIR]\n"
          "       avenv cameras [--watch]\n");
  return 2;
}

std::string Utf8(const wchar_t* text) {
  char buffer[1024] = {};
  if (text[0]) WBASELIB::WideToUtf8(text, buffer, sizeof buffer);
  return buffer;
}

int Info(IAVEnv* env) {
  HardwareInfo info{};
  if (!env->GetHardwareInfo(&info)) return 1;
  const std::pair<const char*, const char*> fields[] = {
      {"cpuInfo", info.cpuInfo}, {"memInfo", info.memInfo}, {"gpuInfo", info.gpuInfo}, {"vendor", info.vendor},
      {"osType", info.osType},   {"osVer", info.osVer},     {"model", info.model},
  };
  for (const auto& [name, value] : fields) printf("%s: %s\n", name, value);
  return 0;
}

void PrintTable(IAVDevManager* manager) {
  manager->NotifyCapDeviceChange();
  VideoCapDevInfo table[8];
  uint32_t count = manager->GetVideoCapDevInfoList(table, 8);
  printf("%u camera(s)\n", count);
  for (uint32_t i = 0; i < count; ++i)
    printf("%d\t%s\t%s\t%s\n", table[i].nDevIndex, Utf8(table[i].szUniqueId).c_str(), Utf8(table[i].szName).c_str(),
           Utf8(table[i].szDescription).c_str());
  fflush(stdout);
}

int Cameras(IAVEnv* env, bool watch) {
  IAVDevManager* manager = nullptr;
  if (env->QueryInterface(IID_IAVDevManager, reinterpret_cast<void**>(&manager)) != S_OK) return 1;
  PrintTable(manager);
  if (watch) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    {
      platform::camera::CameraListWatch changes([manager] { PrintTable(manager); });
      if (!changes.Watching()) fprintf(stderr, "avenv: cannot watch /dev\n");
      int signal = 0;
      sigwait(&stop, &signal);
    }
  }
  manager->Release();
  return 0;
}

}  // namespace

// The component modules the environment test creates, in start-up order.
constexpr ModuleFillEntry kFrameworkModules[] = {
    &av_device::AVDeviceFillModuleTable,
};

int main(int argc, char** argv) {
  FrameSetStartupModules(kFrameworkModules);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  bool watch = false;
  for (int i = 2; i < argc; ++i) {
    if (command == "info" && std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      jwutil::SetHardwareRoot(argv[++i]);
    } else if (command == "cameras" && std::strcmp(argv[i], "--watch") == 0) {
      watch = true;
    } else {
      return Usage();
    }
  }
  if (command != "info" && command != "cameras") return Usage();

  testsupport::FakeAudioEngine::Install(true);
  testsupport::TempDir work;
  const std::wstring folder(work.path().begin(), work.path().end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", folder.c_str(), &factory)) || !factory) {
    fprintf(stderr, "avenv: the framework did not start\n");
    return 1;
  }
  void* out = nullptr;
  int result = 1;
  if (factory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &out) == S_OK && out) {
    auto* env = static_cast<IAVEnv*>(out);
    result = command == "info" ? Info(env) : Cameras(env, watch);
    env->Release();
  } else {
    fprintf(stderr, "avenv: CreateComponent AVEnv failed\n");
  }
  factory->Release();
  UnloadFrameWork();
  return result;
}
