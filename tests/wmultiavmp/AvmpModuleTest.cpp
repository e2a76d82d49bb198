// The module entry: its table, version and class table, and unloading, which shuts the
// session executors down only when no framework object is alive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/frameworkapp.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/TempDir.h"

namespace {

using wmultiavmp::CSessionExecutorCenter;

// A factory that offers nothing and is no framework object itself.
class BareFactory final : public IComponentFactory {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID, REFIID, IUnknown*, void**) override { return E_FAIL; }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }
};

TEST(AvmpModule, TableVersionAndClasses) {
  EXPECT_EQ(wmultiavmp::MultiAVFillModuleTable(nullptr), E_POINTER);
  ModuleFunctionTable table{};
  table.size = kFrameworkModuleTableSize;
  EXPECT_EQ(wmultiavmp::MultiAVFillModuleTable(&table), E_FAIL);
  EXPECT_EQ(table.GetVersion, nullptr);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(wmultiavmp::MultiAVFillModuleTable(&table), S_OK);

  uint32_t version = 0, second = 0, third = 7;
  ASSERT_EQ(table.GetVersion(&version, &second, &third), S_OK);
  EXPECT_EQ(version, 0x1000001u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 0u);

  const ComponentClassEntry* classes = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&classes, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(classes[0].name, "MultiAVMP");
  EXPECT_EQ(*classes[0].clsid, CLSID_MultiAVMP);
  EXPECT_STREQ(classes[1].name, "JwpConnection");
  EXPECT_EQ(*classes[1].clsid, CLSID_JwpConnection);
}

// Runs in a process of its own: no framework object may be alive but the component.
TEST(AvmpModuleUnload, ShutsTheExecutorsDownOnlyWithoutLiveObjects) {
  BareFactory factory;
  testsupport::JournalingSessionManager manager{nullptr};  // never called: no session is made
  ModuleFunctionTable table{};
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(wmultiavmp::MultiAVFillModuleTable(&table), S_OK);
  ASSERT_EQ(table.CanUnloadNow(), 0);

  void* out = nullptr;
  ASSERT_EQ(table.CreateInstance(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &factory, &out), S_OK);
  ASSERT_TRUE(CSessionExecutorCenter::GetInstance().Start(&manager));
  EXPECT_NE(table.CanUnloadNow(), 0);
  EXPECT_TRUE(CSessionExecutorCenter::GetInstance().IsStarted());
  EXPECT_TRUE(wmultiavmp::MultiAVModuleInitialized());

  static_cast<IMultiAVMP*>(out)->Release();
  EXPECT_EQ(table.CanUnloadNow(), 0);
  EXPECT_FALSE(CSessionExecutorCenter::GetInstance().IsStarted());
  EXPECT_FALSE(wmultiavmp::MultiAVModuleInitialized());

  // A component made afterwards gets running executors again.
  out = nullptr;
  ASSERT_EQ(table.CreateInstance(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &factory, &out), S_OK);
  EXPECT_TRUE(wmultiavmp::MultiAVModuleInitialized());
  EXPECT_TRUE(CSessionExecutorCenter::GetInstance().Start(&manager));
  EXPECT_EQ(CSessionExecutorCenter::GetInstance().GetRunningThreadCount(), 2);
  static_cast<IMultiAVMP*>(out)->Release();
  EXPECT_EQ(table.CanUnloadNow(), 0);

  // Without a factory the component is not made.
  out = nullptr;
  EXPECT_NE(table.CreateInstance(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, nullptr, &out), S_OK);
  EXPECT_EQ(out, nullptr);
}

// Runs in a process of its own: it starts and unloads frameworks itself, as the
// conference data container does for each room.
TEST(AvmpModuleFrameworks, TheLastComponentTakesTheModuleDownBeforeItsFrameworkUnloads) {
  testsupport::TempDir home;
  testsupport::TempDir work;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  std::filesystem::create_directories(home / "Documents");
  const std::wstring workFolder(work.path().begin(), work.path().end());
  CSessionExecutorCenter& center = CSessionExecutorCenter::GetInstance();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    IComponentFactory* framework = nullptr;
    ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", workFolder.c_str(), &framework), S_OK);
    ISessionManager2* manager = nullptr;
    ASSERT_EQ(framework->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager)), S_OK);

    void* connection = nullptr;
    void* avmp = nullptr;
    ASSERT_EQ(framework->CreateComponent(CLSID_JwpConnection, sonvix::IID_IJwpConnection, nullptr, &connection),
              S_OK);
    ASSERT_EQ(framework->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &avmp), S_OK);
    // The executors serve this framework's session manager.
    ASSERT_TRUE(center.IsStarted());
    EXPECT_EQ(center.GetThread(1)->GetSessionManager(), manager);
    EXPECT_TRUE(wmultiavmp::MultiAVModuleInitialized());

    static_cast<IMultiAVMP*>(avmp)->Release();
    EXPECT_TRUE(center.IsStarted());  // the connection still has sessions on them
    static_cast<sonvix::IJwpConnection*>(connection)->Release();
    // Nothing of the module is left on the framework that is about to unload.
    EXPECT_FALSE(center.IsStarted());
    EXPECT_EQ(center.GetThread(1), nullptr);
    EXPECT_FALSE(wmultiavmp::MultiAVModuleInitialized());

    manager->Release();
    framework->Release();
    UnloadFrameWork();
    EXPECT_FALSE(FrameLogCenterHeld());
  }
}

}  // namespace
