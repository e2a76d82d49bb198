// The "vncmp" module's entries: the table check, the class table, and the set-up its
// first creation does once.
#include <gtest/gtest.h>

#include <cstring>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "gantrel/framework/componentmodule.h"
#include "tests/support/TestFramework.h"

namespace {

// Zeroes the whole table and then writes only size, so a function pointer that is still null after
// a call shows that the fill did not touch it.
ModuleFunctionTable VmTable(uint32_t size) {
  ModuleFunctionTable table;
  std::memset(&table, 0, sizeof table);
  table.size = size;
  return table;
}

TEST(VncMPModule, TheTableIsCheckedAndListsTheThreeComponents) {
  EXPECT_EQ(vnchost::VncMPFillModuleTable(nullptr), HRESULT(0x80004003u));
  ModuleFunctionTable wrong = VmTable(64);
  // 0x80004005 is E_FAIL, while the null table above gets E_POINTER. The refused table must also
  // keep its null CreateInstance.
  EXPECT_EQ(vnchost::VncMPFillModuleTable(&wrong), HRESULT(0x80004005u));
  EXPECT_EQ(wrong.CreateInstance, nullptr);
  ModuleFunctionTable table = VmTable(kComponentModuleTableSize);
  ASSERT_EQ(vnchost::VncMPFillModuleTable(&table), S_OK);
  const ComponentClassEntry* rows = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&rows, &count), S_OK);
  // Must be an ASSERT: the rows up to rows[2] are read right after it.
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(rows[0].name, "VncHostMP");
  EXPECT_TRUE(*rows[0].clsid == CLSID_VncHostMP);
  EXPECT_STREQ(rows[1].name, "VncViewMP");
  EXPECT_STREQ(rows[2].name, "VNCRenderManager");
}

TEST(VncMPModule, TwoCreationsSetTheModuleUpOnce) {
  ModuleFunctionTable table = VmTable(kComponentModuleTableSize);
  ASSERT_EQ(vnchost::VncMPFillModuleTable(&table), S_OK);
  // Another suite of this program may have set the module up on a framework of its own.
  const int before = vnchost::VncMPModuleSetUps();
  int afterFirst = -1;
  void* out = nullptr;
  EXPECT_NE(table.CreateInstance(CLSID_VncHostMP, IID_IVncHostMP, nullptr, nullptr, &out), S_OK)
      << "no owner: no component";
  EXPECT_EQ(out, nullptr);
  for (int i = 0; i < 2; ++i) {
    out = nullptr;
    ASSERT_EQ(table.CreateInstance(CLSID_VncHostMP, IID_IVncHostMP, nullptr, testsupport::Framework(), &out), S_OK);
    auto* host = static_cast<IVncHostMP*>(out);
    ASSERT_NE(host, nullptr);
    vnchost::VncHostConfig config;
    EXPECT_EQ(host->GetHostInfo(&config), S_OK);
    EXPECT_EQ(config.bAcceptPointerEvent, 0);
    // The first host is released before the second is created, so an unchanged count also shows
    // that this release does not make the set-up run again.
    host->Release();
    if (i == 0) afterFirst = vnchost::VncMPModuleSetUps();
  }
  // With before at 0, the two bounds leave only 1. With before at 1, they allow 1 or 2, so an
  // earlier suite's set-up does not fail the test.
  EXPECT_LE(afterFirst, before + 1);
  EXPECT_GE(afterFirst, 1);
  EXPECT_EQ(vnchost::VncMPModuleSetUps(), afterFirst);
}

}  // namespace
