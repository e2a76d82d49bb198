#include "tests/support/TestFramework.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gantrel/framework/frameworkapp.h"
#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

struct FrameworkHolder {
  FrameworkHolder() {
    setenv("CORVALINK_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(home / "Documents");
    const std::wstring work(workDir.path().begin(), workDir.path().end());
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", work.c_str(), &factory))) factory = nullptr;
    if (factory) factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager));
  }
  TempDir home;
  TempDir workDir;
  IComponentFactory* factory = nullptr;
  ISessionManager2* manager = nullptr;
};

std::unique_ptr<FrameworkHolder>& HolderSlot() {
  static std::unique_ptr<FrameworkHolder> holder;
  return holder;
}

// Started on first use, released when the test program ends.
FrameworkHolder& Holder() {
  if (!HolderSlot()) HolderSlot() = std::make_unique<FrameworkHolder>();
  return *HolderSlot();
}

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    auto& holder = HolderSlot();
    if (!holder) return;
    if (holder->manager) holder->manager->Release();
    if (holder->factory) holder->factory->Release();
    UnloadFrameWork();
    holder.reset();
  }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace

IComponentFactory* Framework() { return Holder().factory; }
ISessionManager2* ClientManager() { return Holder().manager; }
std::string WorkFolder() { return Holder().workDir.path(); }
std::string HomeFolder() { return Holder().home.path(); }

}  // namespace testsupport
