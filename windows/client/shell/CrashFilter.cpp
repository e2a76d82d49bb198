#include "windows/client/shell/CrashFilter.h"

#include <atomic>

namespace crashfilter {

namespace {

std::atomic<int> g_installs{0};
std::atomic<bool> g_installed{false};

}  // namespace

void Install() {
  ++g_installs;
  g_installed = true;
}

void Remove() {
  int count = g_installs.load();
  while (count > 0 && !g_installs.compare_exchange_weak(count, count - 1)) {
  }
}

int InstallCount() { return g_installs.load(); }
bool Installed() { return g_installed.load(); }

}  // namespace crashfilter
