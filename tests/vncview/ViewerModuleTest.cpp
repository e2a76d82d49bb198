// The "vncmp" module set up by a viewer created before any host: once, whatever comes next.
#include <gtest/gtest.h>

#include <cstring>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "gantrel/framework/componentmodule.h"
#include "tests/support/TestFramework.h"

namespace {

TEST(VncViewModule, AViewerCreatedFirstSetsTheModuleUpOnce) {
  ModuleFunctionTable table;
  std::memset(&table, 0, sizeof table);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(vnchost::VncMPFillModuleTable(&table), S_OK);
  // This suite runs in a process of its own: nothing of the module was created yet.
  const int before = vnchost::VncMPModuleSetUps();
  for (int i = 0; i < 2; ++i) {
    void* out = nullptr;
    ASSERT_EQ(table.CreateInstance(CLSID_VncViewMP, IID_IVncViewMP, nullptr, testsupport::Framework(), &out), S_OK);
    ASSERT_NE(out, nullptr);
    if (before == 0) {
      EXPECT_EQ(vnchost::VncMPModuleSetUps(), 1) << "the viewer set the module up";
    }
    static_cast<IVncViewMP*>(out)->Release();
  }
  void* manager = nullptr;
  ASSERT_EQ(table.CreateInstance(CLSID_VNCRenderManager, wmultiavmp::IID_IVncRenderManager, nullptr,
                                 testsupport::Framework(), &manager),
            S_OK);
  static_cast<IUnknown*>(manager)->Release();
  void* host = nullptr;
  ASSERT_EQ(table.CreateInstance(CLSID_VncHostMP, IID_IVncHostMP, nullptr, testsupport::Framework(), &host), S_OK);
  static_cast<IVncHostMP*>(host)->Release();
  EXPECT_EQ(vnchost::VncMPModuleSetUps(), 1);
}

}  // namespace
