#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameLogCapture.h"
#include "FrameworkHome.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framework.h"
#include "gantrel/framework/frameworkobject.h"
#include "gantrel/framework/imemoryallocator.h"

using namespace frametest;
using FRAMEWORKSDK::CFrameBaseObject;

namespace {

ModuleFunctionTable FrameworkTable() {
  ModuleFunctionTable table{};
  table.size = kFrameworkModuleTableSize;
  EXPECT_EQ(KQDll(&table), S_OK);
  return table;
}

TEST(FrameworkModule, FillEntryChecksTheTableSize) {
  EXPECT_EQ(KQDll(nullptr), E_POINTER);

  ModuleFunctionTable small{};
  small.size = kComponentModuleTableSize;
  EXPECT_EQ(KQDll(&small), E_FAIL);
  EXPECT_EQ(small.GetVersion, nullptr);
  EXPECT_EQ(small.QueryFrameWorkInterface, nullptr);

  const ModuleFunctionTable table = FrameworkTable();
  uint32_t version = 0, second = 0, third = 7;
  ASSERT_NE(table.GetVersion, nullptr);
  EXPECT_EQ(table.GetVersion(&version, &second, &third), S_OK);
  EXPECT_EQ(version, 0x01000001u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 0u);
  EXPECT_EQ(table.GetVersion(nullptr, nullptr, nullptr), S_OK);

  const ComponentClassEntry* classes = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(table.GetClassTable(&classes, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(classes[0].name, "FrameWorkObject");
  EXPECT_EQ(*classes[0].clsid, CLSID_FrameWorkObject);
  EXPECT_EQ(classes[0].category, nullptr);
}

TEST(FrameworkModule, CreateInstanceMakesNothingAndLogsTheVersion) {
  const ModuleFunctionTable table = FrameworkTable();
  void* sentinel = &sentinel;
  void* out = sentinel;
  EXPECT_EQ(table.CreateInstance(CLSID_FrameWorkObject, IID_IUnknown, nullptr, nullptr, &out), E_FAIL);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);

  FrameLogCapture log;
  table.CreateInstance(CLSID_FrameWorkObject, IID_IUnknown, nullptr, nullptr, &out);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Create framework Component,Version = 03.08.05.03.\n");
  EXPECT_EQ(lines[0].file, "framework.cpp");
}

TEST(FrameworkModule, SingletonLivesFromInitToRelease) {
  FrameworkHome home;
  const ModuleFunctionTable table = FrameworkTable();
  void* out = nullptr;
  EXPECT_EQ(table.QueryFrameWorkInterface(IID_IComponentFactory, &out), E_UNEXPECTED);

  ASSERT_EQ(table.InitFrameWork(false, L"/search", nullptr), S_OK);
  EXPECT_EQ(table.InitFrameWork(false, L"/search", nullptr), S_OK);

  IComponentFactory* factory = nullptr;
  ASSERT_EQ(table.QueryFrameWorkInterface(IID_IComponentFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IMemoryAllocator* allocator = nullptr;
  ASSERT_EQ(factory->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&allocator)), S_OK);
  // Every service answers for the whole framework object.
  IComponentFactory* again = nullptr;
  ASSERT_EQ(allocator->QueryInterface(IID_IComponentFactory, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, factory);
  IUnknown* identity = nullptr;
  IUnknown* identityViaService = nullptr;
  factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  allocator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityViaService));
  EXPECT_EQ(identity, identityViaService);

  // Releasing more often than obtained never ends the framework object.
  for (int i = 0; i < 10; ++i) allocator->Release();
  IWBuffer* buffer = nullptr;
  ASSERT_EQ(allocator->Alloc(100, &buffer), S_OK);
  buffer->Release();

  EXPECT_EQ(table.ReleaseFrameWork(), S_OK);
  EXPECT_EQ(table.QueryFrameWorkInterface(IID_IComponentFactory, &out), E_UNEXPECTED);
  EXPECT_EQ(table.ReleaseFrameWork(), S_OK);
  EXPECT_EQ(table.CanUnloadNow(), S_OK);
}

TEST(FrameworkModule, FailedStartUpIsUndoneAndMayBeTriedAgain) {
  FrameworkHome home;
  const ModuleFunctionTable table = FrameworkTable();
  FrameLogCapture log;
  EXPECT_EQ(table.InitFrameWork(false, nullptr, nullptr), E_INVALIDARG);
  void* out = nullptr;
  // Nothing of the failed attempt answers.
  EXPECT_EQ(table.QueryFrameWorkInterface(IID_IComponentFactory, &out), E_UNEXPECTED);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);

  EXPECT_EQ(table.InitFrameWork(false, L"/search", nullptr), S_OK);
  EXPECT_EQ(table.QueryFrameWorkInterface(IID_IComponentFactory, &out), S_OK);
  static_cast<IComponentFactory*>(out)->Release();
  table.ReleaseFrameWork();
  EXPECT_EQ(FrameCanUnloadNow(), S_OK);
}

TEST(FrameworkModule, BufferHeldPastReleaseKeepsUnloadRefusedUntilLetGo) {
  FrameworkHome home;
  const ModuleFunctionTable table = FrameworkTable();
  ASSERT_EQ(table.InitFrameWork(false, L"/search", nullptr), S_OK);
  IMemoryAllocator* allocator = nullptr;
  ASSERT_EQ(table.QueryFrameWorkInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&allocator)), S_OK);
  IWBuffer* buffer = nullptr;
  ASSERT_EQ(allocator->Alloc(5000, &buffer), S_OK);
  allocator->Release();

  table.ReleaseFrameWork();
  EXPECT_EQ(FrameCanUnloadNow(), S_FALSE);
  // The pool is gone; the buffer is still whole and its release frees what is left.
  ASSERT_EQ(buffer->SetData("abc", 3), S_OK);
  EXPECT_EQ(buffer->DataLen(), 3u);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(FrameCanUnloadNow(), S_OK);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
}

}  // namespace
